#include "cli_walk.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "quorvex_util/util_msg.h"
#include "walk/cli_ignore.h"
#include "walk/cli_listing.h"

namespace {

namespace fs = std::filesystem;

void Report(qvx_CUtilMsgHandler *handler, int severity, const char *ident, const char *text,
            const std::string &path, const std::string &fill1 = std::string()) {
  qvx_CUtilMsg msg(ident, text);
  msg.AddInfo(qvx_CUtilStr(path.data(), static_cast<int>(path.size())));
  msg.AddInfo(qvx_CUtilStr(fill1.data(), static_cast<int>(fill1.size())));
  qvx_CUtilMsgHandler::ReportTo(handler, severity, msg);
}

std::string Joined(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  if (folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

bool IsVcsFolder(const std::string &name) { return name == ".git" || name == ".hg" || name == ".svn"; }

// The first step of rel, a path from the root, that is a version-control folder, with the steps
// before it ("assets/.git" of "assets/.git/objects"); empty when there is none.
std::string VcsFolderIn(const std::string &rel) {
  for (std::size_t start = 0; start < rel.size();) {
    std::size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    if (IsVcsFolder(rel.substr(start, end - start))) return rel.substr(0, end);
    start = end + 1;
  }
  return std::string();
}

std::string Canonical(const std::string &abs) {
  std::error_code error;
  const fs::path canon = fs::canonical(fs::u8path(abs), error);
  return error ? abs : canon.generic_u8string();
}

// The parent of an absolute '/'-separated path, or "" at the top.
std::string ParentOf(const std::string &abs) {
  const std::size_t slash = abs.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == abs.size()) return std::string();
  if (slash == 0) return "/";
  if (slash == 2 && abs[1] == ':') return abs.substr(0, 3);  // "C:/"
  return abs.substr(0, slash);
}

struct RuleSet {
  std::size_t pathStart;  // where, in an entry's absolute path, the path from the rules' folder starts
  qvx_CCliIgnoreRules rules;
};

// The rules that hold in a folder, the outermost first; shared, unchanged, by the folders below.
using RuleChain = std::vector<std::shared_ptr<const RuleSet>>;

// A report that the walk makes when it gets to the folder that caused it.
struct Pending {
  int severity;
  const char *ident;
  const char *text;
  std::string path;
  std::string fill;
};

// Reads the ignore file at path, if there is one, onto chain as rules for entries under folder;
// a file that exists but cannot be read is a warning in pending.
void PushRules(RuleChain &chain, const std::string &folder, const std::string &path, std::vector<Pending> &pending) {
  std::ifstream stream(fs::u8path(path), std::ios::binary);
  if (!stream) return;
  const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad()) {
    pending.push_back(Pending{qvx_UtilMsgSevWarning, "tools/qvx-ilk/walk/cli_walk.cannot_read_ignore",
                              "The ignore file cannot be read, so its rules are not honoured.", path, std::string()});
    return;
  }
  const std::shared_ptr<RuleSet> set(new RuleSet{folder.size() + (folder.back() == '/' ? 0 : 1), qvx_CCliIgnoreRules()});
  set->rules.AddLines(text);
  if (!set->rules.IsEmpty()) chain.push_back(set);
}

struct Item {
  enum Kind { File, Folder, LinkedFolder };
  std::string name;
  Kind kind;
  std::string brokenLink;
  std::string shown, rel;  // of a file: its entry's, made with the folder
  bool link;
};

// What the walk holds for all its folders alike.
struct Shared {
  qvx_CCliWalkOptions options;
  qvx_CCliIgnoreRules excludes;
};

// The walk's work on entering one folder: list it, read its ignore files, keep the entries the
// walk takes, and make the jobs of the subfolders among them. Runs once, on any thread.
class EnterJob : public qvx_CCliWalkJob {
 public:
  EnterJob(const Shared &shared, std::string shown, std::string rel, std::string abs, std::string canon, bool inGit,
           RuleChain rules)
      : shared(shared),
        shown(std::move(shown)),
        rel(std::move(rel)),
        abs(std::move(abs)),
        canon(std::move(canon)),
        inGit(inGit),
        rules(std::move(rules)) {}

  void Run() override {
    const qvx_CCliWalkOptions &options = shared.options;
    const qvx_CCliListing listing = qvx_CliListFolder(abs);
    if (listing.failed) {
      denied = listing.denied;
      pending.push_back(Pending{qvx_UtilMsgSevError, "tools/qvx-ilk/walk/cli_walk.cannot_list",
                                "The folder cannot be listed: [1].", shown, listing.error});
      return;
    }
    entered = true;
    if (listing.hasGit) inGit = true;
    if (!options.noIgnore) {
      if (inGit && listing.hasGitignore) PushRules(rules, abs, Joined(abs, ".gitignore"), pending);
      if (listing.hasIgnore) PushRules(rules, abs, Joined(abs, ".ignore"), pending);
    }
    std::string entryPath;
    for (const qvx_CCliListedEntry &entry : listing.entries) {
      Item item{entry.name, Item::File, entry.brokenLink, std::string(), std::string(), entry.link};
      if (IsVcsFolder(item.name)) {
        ++skips.vcs;
        continue;
      }
      if (item.name[0] == '.' && !options.hidden) {
        ++skips.hidden;
        continue;
      }
      switch (entry.kind) {
        case qvx_CCliListedEntry::LinkToFolder:
          if (!options.follow) {
            ++skips.linkedFolders;
            continue;
          }
          item.kind = Item::LinkedFolder;
          break;
        case qvx_CCliListedEntry::Special:
          ++skips.special;
          continue;
        case qvx_CCliListedEntry::Folder:
          item.kind = Item::Folder;
          break;
        case qvx_CCliListedEntry::File:
        case qvx_CCliListedEntry::BrokenLink:
          break;
      }
      const bool isFolder = item.kind != Item::File;
      if (!shared.excludes.IsEmpty()) {
        const std::string entryRel = rel.empty() ? item.name : rel + "/" + item.name;
        if (shared.excludes.Decide(entryRel.data(), entryRel.size(), item.name.data(), item.name.size(), isFolder) ==
            qvx_ECliIgnoreVerdict::Ignored) {
          ++skips.excluded;
          continue;
        }
      }
      if (!rules.empty()) {
        entryPath.assign(abs);
        if (entryPath.back() != '/') entryPath += '/';
        entryPath += item.name;
        if (IsIgnored(entryPath, item.name, isFolder)) {
          ++skips.ignored;
          continue;
        }
      }
      if (item.kind == Item::File) {
        item.shown = Joined(shown, item.name);
        item.rel = rel.empty() ? item.name : rel + "/" + item.name;
      }
      // A link to a folder is entered only once the walk has checked it for a loop.
      if (item.kind == Item::Folder)
        subJobs.push_back(std::make_shared<EnterJob>(shared, Joined(shown, item.name),
                                                     rel.empty() ? item.name : rel + "/" + item.name,
                                                     Joined(abs, item.name),
                                                     options.follow ? Joined(canon, item.name) : std::string(), inGit,
                                                     rules));
      items.push_back(std::move(item));
    }
  }

  const Shared &shared;
  const std::string shown, rel, abs, canon;
  // The folder's own: whether it lies in a git work tree, and its rules (those above, then its
  // own ignore files), once run.
  bool inGit;
  RuleChain rules;

  // What running found: whether the folder was listed (else whether for lack of permission), the
  // entries kept, in order, and the jobs of the plain folders among them, in the same order; the
  // skips; the reports to make.
  bool entered = false;
  bool denied = false;
  std::vector<Item> items;
  std::vector<std::shared_ptr<EnterJob>> subJobs;
  qvx_CCliWalkSkips skips;
  std::vector<Pending> pending;

 private:
  bool IsIgnored(const std::string &path, const std::string &name, bool isFolder) const {
    for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
      const qvx_ECliIgnoreVerdict verdict = (*it)->rules.Decide(path.data() + (*it)->pathStart,
                                                                path.size() - (*it)->pathStart, name.data(),
                                                                name.size(), isFolder);
      if (verdict != qvx_ECliIgnoreVerdict::None) return verdict == qvx_ECliIgnoreVerdict::Ignored;
    }
    return false;
  }
};

struct Frame {
  std::shared_ptr<EnterJob> job;
  std::size_t next = 0;
  std::size_t nextSubJob = 0;
};

void AddSkips(qvx_CCliWalkSkips &to, const qvx_CCliWalkSkips &from) {
  to.vcs += from.vcs;
  to.hidden += from.hidden;
  to.ignored += from.ignored;
  to.excluded += from.excluded;
  to.linkedFolders += from.linkedFolders;
  to.loops += from.loops;
  to.special += from.special;
}

}  // namespace

struct qvx_CCliWalk::State {
  qvx_CUtilMsgHandler *handler;
  qvx_CCliWalkHelper *helper;
  const qvx_CCliProject &project;
  Shared shared;
  qvx_TCliPathSource source;
  std::vector<Frame> frames;
  qvx_CCliWalkSkips skips;

  State(qvx_CUtilMsgHandler *h, qvx_CCliWalkHelper *w, const qvx_CCliProject &p, const qvx_CCliWalkOptions &o,
        qvx_TCliPathSource s)
      : handler(h), helper(w), project(p), source(std::move(s)) {
    shared.options = o;
    for (const std::string &glob : o.excludes) shared.excludes.AddPattern(glob);
  }

  // The rules of the folders above a given folder: from the git work tree's top (its
  // .git/info/exclude first), or outside a work tree from the project root, down to its parent.
  // Answers whether the folder lies in a git work tree.
  bool AncestorRules(const std::string &abs, RuleChain &chain) {
    std::vector<std::string> above;
    std::string top;
    for (std::string folder = abs; !folder.empty(); folder = ParentOf(folder)) {
      std::error_code error;
      if (fs::exists(fs::u8path(Joined(folder, ".git")), error)) {
        top = folder;
        break;
      }
      if (folder != abs) above.push_back(folder);
    }
    if (shared.options.noIgnore) return !top.empty();
    std::vector<Pending> pending;
    if (top.empty()) {
      // Outside a work tree only the project's own folders count.
      const std::string &root = project.GetRoot();
      above.erase(std::remove_if(above.begin(), above.end(),
                                 [&root](const std::string &folder) {
                                   return folder.size() < root.size() || folder.compare(0, root.size(), root) != 0;
                                 }),
                  above.end());
    } else {
      PushRules(chain, top, Joined(top, ".git/info/exclude"), pending);
      if (top != abs) above.push_back(top);
    }
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
      if (!top.empty()) PushRules(chain, *it, Joined(*it, ".gitignore"), pending);
      PushRules(chain, *it, Joined(*it, ".ignore"), pending);
    }
    Show(pending);
    return !top.empty();
  }

  void Show(const std::vector<Pending> &pending) {
    for (const Pending &report : pending)
      Report(handler, report.severity, report.ident, report.text, report.path, report.fill);
  }

  // Takes the folder's job (run ahead, or run now), reports what it met and, when it was listed,
  // makes it the folder being walked and tells the helper its subfolders.
  void Enter(const std::shared_ptr<EnterJob> &job) {
    if (helper)
      helper->Finish(job);
    else
      job->Run();
    Show(job->pending);
    if (!job->entered) return;
    AddSkips(skips, job->skips);
    frames.push_back(Frame{job});
    if (helper && !job->subJobs.empty())
      helper->Expect(std::vector<std::shared_ptr<qvx_CCliWalkJob>>(job->subJobs.begin(), job->subJobs.end()));
  }

  // Starts on a given path: a file is the entry (true), a folder is entered.
  bool Start(const qvx_CCliGivenPath &given, qvx_CCliWalkEntry &entry) {
    const std::string &path = given.path;
    std::string rel;
    if (!project.RelOf(path, rel)) {
      Report(handler, qvx_UtilMsgSevError, "tools/qvx-ilk/walk/cli_walk.outside_root",
             "The path lies outside the project root [1], where the editor cannot reach it; give --root to work "
             "on another folder.", path,
             project.GetRoot());
      return false;
    }
    // A shell's glob (".[!.]*") or a "cd .git" would bring the repository's own files in.
    const std::string vcs = VcsFolderIn(rel);
    if (!vcs.empty()) {
      ++skips.vcs;
      Report(handler, qvx_UtilMsgSevWarning, "tools/qvx-ilk/walk/cli_walk.in_vcs_folder",
             "This lies in the version-control folder \"[1]\" (from the project root), which is never walked; it "
             "is left out.",
             path, vcs);
      return false;
    }
    const fs::path fsPath = fs::u8path(path);
    std::error_code error;
    const fs::file_status status = fs::status(fsPath, error);
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::none) {
      // A link that leads nowhere is given, as the walk gives one it meets in a folder.
      std::error_code linkError;
      if (fs::is_symlink(fs::symlink_status(fsPath, linkError))) {
        entry = qvx_CCliWalkEntry{path, rel, error.message()};
        return true;
      }
      if (status.type() == fs::file_type::not_found)
        Report(handler, qvx_UtilMsgSevError, "tools/qvx-ilk/walk/cli_walk.no_such_path",
               "There is no such file or folder.", path);
      else
        Report(handler, qvx_UtilMsgSevError, "tools/qvx-ilk/walk/cli_walk.cannot_reach",
               "The path cannot be reached: [1].", path, error.message());
      return false;
    }
    if (fs::is_regular_file(status)) {
      entry = qvx_CCliWalkEntry{path, rel, std::string()};
      return true;
    }
    if (!fs::is_directory(status)) {
      Report(handler, qvx_UtilMsgSevError, "tools/qvx-ilk/walk/cli_walk.not_a_file",
             "This is neither a regular file nor a folder.", path);
      return false;
    }
    if (given.listed && !shared.options.follow) {
      std::error_code linkError;
      if (fs::is_symlink(fs::symlink_status(fsPath, linkError))) {
        ++skips.linkedFolders;
        return false;
      }
    }
    // Listed under the root at rel: the folder the module's paths name.
    const std::string abs = project.AbsOf(rel);
    RuleChain rules;
    const bool inGit = AncestorRules(abs, rules);
    Enter(std::make_shared<EnterJob>(shared, path, rel, abs, shared.options.follow ? Canonical(abs) : std::string(),
                                     inGit, std::move(rules)));
    return false;
  }

  bool Next(qvx_CCliWalkEntry &entry) {
    for (;;) {
      if (frames.empty()) {
        qvx_CCliGivenPath given;
        if (!source(given)) return false;
        if (Start(given, entry)) return true;
        continue;
      }
      Frame &frame = frames.back();
      EnterJob &job = *frame.job;
      if (frame.next == job.items.size()) {
        frames.pop_back();
        continue;
      }
      Item &item = job.items[frame.next++];
      if (item.kind == Item::File) {
        entry.shown = std::move(item.shown);
        entry.rel = std::move(item.rel);
        entry.brokenLink = std::move(item.brokenLink);
        entry.listedPlain = !item.link;
        return true;
      }
      if (item.kind == Item::Folder) {
        // Taken from the folder above, so that a subtree walked is freed; and before Enter, which
        // may move the frames.
        const std::shared_ptr<EnterJob> sub = std::move(job.subJobs[frame.nextSubJob++]);
        Enter(sub);
        continue;
      }
      const std::string shown = Joined(job.shown, item.name);
      const std::string abs = Joined(job.abs, item.name);
      const std::string canon = Canonical(abs);
      const auto loop = std::find_if(frames.begin(), frames.end(),
                                     [&canon](const Frame &outer) { return outer.job->canon == canon; });
      if (loop != frames.end()) {
        ++skips.loops;
        Report(handler, qvx_UtilMsgSevWarning, "tools/qvx-ilk/walk/cli_walk.link_loop",
               "The link leads back to \"[1]\", which holds it; it is not followed.", shown, loop->job->shown);
        continue;
      }
      const std::string rel = job.rel.empty() ? item.name : job.rel + "/" + item.name;
      Enter(std::make_shared<EnterJob>(shared, shown, rel, abs, canon, job.inGit, job.rules));
    }
  }
};

qvx_CCliWalk::qvx_CCliWalk(qvx_CUtilMsgHandler *handler, const qvx_CCliProject &project,
                           const qvx_CCliWalkOptions &options, qvx_TCliPathSource source, qvx_CCliWalkHelper *helper)
    : m_state(new State(handler, helper, project, options, std::move(source))) {}

qvx_CCliWalk::~qvx_CCliWalk() {}

bool qvx_CCliWalk::Next(qvx_CCliWalkEntry &entry) { return m_state->Next(entry); }

const qvx_CCliWalkSkips &qvx_CCliWalk::GetSkips() const { return m_state->skips; }

bool qvx_CCliWalk::ListFolder(qvx_CUtilMsgHandler *handler, const qvx_CCliProject &project,
                              const qvx_CCliWalkOptions &options, const std::string &rel,
                              qvx_CCliWalkListing &listing) {
  listing = qvx_CCliWalkListing();
  State state(handler, nullptr, project, options, [](qvx_CCliGivenPath &) { return false; });
  // Down from the root, one folder at a time, as a walk of the root enters them; reports name
  // each folder by its absolute path.
  const std::string root = project.GetRoot();
  RuleChain rules;
  const bool inGit = state.AncestorRules(root, rules);
  std::shared_ptr<EnterJob> job = std::make_shared<EnterJob>(
      state.shared, root, std::string(), root, options.follow ? Canonical(root) : std::string(), inGit, std::move(rules));
  std::size_t stepStart = 0;
  for (;;) {
    const std::size_t framesBefore = state.frames.size();
    state.Enter(job);
    if (state.frames.size() == framesBefore) {
      listing.denied = job->denied;
      return false;
    }
    const EnterJob &entered = *state.frames.back().job;
    if (stepStart >= rel.size()) break;
    const std::size_t slash = rel.find('/', stepStart);
    const std::string step = rel.substr(stepStart, slash == std::string::npos ? std::string::npos : slash - stepStart);
    const auto item = std::find_if(entered.items.begin(), entered.items.end(),
                                   [&step](const Item &i) { return i.name == step && i.kind != Item::File; });
    if (item == entered.items.end()) return true;
    const std::string abs = Joined(entered.abs, step);
    const std::string canon =
        options.follow ? (item->kind == Item::LinkedFolder ? Canonical(abs) : Joined(entered.canon, step)) : std::string();
    job = std::make_shared<EnterJob>(state.shared, abs, entered.rel.empty() ? step : entered.rel + "/" + step, abs,
                                     canon, entered.inGit, entered.rules);
    stepStart = slash == std::string::npos ? rel.size() : slash + 1;
  }
  listing.reached = true;
  for (const Item &item : state.frames.back().job->items) {
    if (item.kind != Item::File)
      listing.folders.push_back(item.name);
    else if (item.brokenLink.empty()) {
      listing.files.push_back(item.name);
      listing.fileIsLink.push_back(item.link);
    }
  }
  return true;
}
