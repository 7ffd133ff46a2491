#include "cli_walk.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <system_error>

#include "cli_report.h"
#include "quorvex_util/util_msg.h"
#include "walk/cli_git_dir.h"
#include "walk/cli_git_excludes.h"
#include "walk/cli_git_index.h"
#include "walk/cli_ignore.h"
#include "walk/cli_listing.h"

namespace {

namespace fs = std::filesystem;

void Report(qvx_CUtilMsgHandler *handler, int severity, const char *ident, const char *text,
            const std::string &path, const std::string &fill1 = std::string()) {
  qvx_CliReportTo(handler, severity, ident, text, path, fill1);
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
  bool onlyTracked = false;  // of a folder: ignored, entered for the tracked files below it
  bool submodule = false;    // of a file: a submodule's folder, given as one entry
};

// The index of the git work tree that a folder lies in: null outside one, when its index was
// not understood, or with --no-ignore. pathStart: where, in an entry's absolute path, the path
// from the work tree's top starts.
struct Tracked {
  std::shared_ptr<const qvx_CCliGitIndex> index;
  std::string top;
  std::size_t pathStart = 0;
};

// The index of the work tree at top, with a warning in pending when it was not understood.
Tracked TrackedOf(const std::string &top, std::vector<Pending> &pending) {
  Tracked tracked;
  tracked.top = top;
  qvx_CCliGitDir dir;
  if (!qvx_CliGitDirOf(top, dir)) return tracked;
  const qvx_CCliGitIndexRead read = qvx_CliGitIndexOf(dir.gitDir);
  if (!read.index) {
    pending.push_back(Pending{qvx_UtilMsgSevWarning, "tools/qvx-ilk/walk/cli_walk.unknown_index",
                              "The git index cannot be understood ([1]), so its tracked files are taken only as the "
                              "ignore rules take them.",
                              read.path, read.why});
    return tracked;
  }
  tracked.index = read.index;
  tracked.pathStart = top.size() + (top.back() == '/' ? 0 : 1);
  return tracked;
}

// The paths given so far, from the root, so that each file is listed once however the given
// paths overlap: the files given themselves, and the folders walked. Written only between
// given paths, when no folder's job runs.
struct Given {
  std::set<std::string> files, folders;

  static bool HoldsBelow(const std::set<std::string> &set, const std::string &rel) {
    if (rel.empty()) return !set.empty();
    const auto it = set.lower_bound(rel + "/");
    return it != set.end() && it->compare(0, rel.size() + 1, rel + "/") == 0;
  }
};

// What the walk holds for all its folders alike.
struct Shared {
  qvx_CCliWalkOptions options;
  qvx_CCliIgnoreRules excludes;
  Given given;
};

// The walk's work on entering one folder: list it, read its ignore files, keep the entries the
// walk takes, and make the jobs of the subfolders among them. Runs once, on any thread.
class EnterJob : public qvx_CCliWalkJob {
 public:
  EnterJob(const Shared &shared, std::string shown, std::string rel, std::string abs, std::string canon, bool inGit,
           RuleChain rules, Tracked tracked, bool onlyTracked, bool overlaps)
      : shared(shared),
        shown(std::move(shown)),
        rel(std::move(rel)),
        abs(std::move(abs)),
        canon(std::move(canon)),
        inGit(inGit),
        rules(std::move(rules)),
        tracked(std::move(tracked)),
        onlyTracked(onlyTracked),
        overlaps(overlaps) {}

  // The job of a folder among this one's items.
  std::shared_ptr<EnterJob> SubJob(const Item &item, std::string subShown, std::string subAbs, std::string subCanon) const {
    return std::make_shared<EnterJob>(shared, std::move(subShown), rel.empty() ? item.name : rel + "/" + item.name,
                                      std::move(subAbs), std::move(subCanon), inGit, rules, tracked, item.onlyTracked,
                                      overlaps);
  }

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
    // A work tree within the one above (not a submodule, which is not entered) has its own index.
    if (listing.hasGit && !options.noIgnore && abs != tracked.top) tracked = TrackedOf(abs, pending);
    if (!options.noIgnore && !onlyTracked) {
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
      if (overlaps) {
        const std::string entryRel = rel.empty() ? item.name : rel + "/" + item.name;
        if (shared.given.files.count(entryRel) || (isFolder && shared.given.folders.count(entryRel)))
          continue;  // listed already, for a path given earlier
      }
      const bool useIndex = tracked.index && !tracked.index->IsEmpty();
      if (!rules.empty() || useIndex) {
        entryPath.assign(abs);
        if (entryPath.back() != '/') entryPath += '/';
        entryPath += item.name;
      }
      const bool ignored = onlyTracked || (!rules.empty() && IsIgnored(entryPath, item.name, isFolder));
      // What the index holds here: a tracked entry is taken whatever the rules say.
      qvx_CCliGitIndex::Has has = qvx_CCliGitIndex::Has::Nothing;
      if (useIndex && (ignored || item.kind == Item::Folder))
        has = tracked.index->Lookup(entryPath.data() + tracked.pathStart, entryPath.size() - tracked.pathStart);
      if (item.kind == Item::Folder && has == qvx_CCliGitIndex::Has::Submodule) {
        item.kind = Item::File;
        item.submodule = true;
      } else if (ignored) {
        const bool takenFile = item.kind == Item::File && has == qvx_CCliGitIndex::Has::File;
        const bool takenFolder = item.kind == Item::Folder && has == qvx_CCliGitIndex::Has::Folder;
        if (!takenFile && !takenFolder) {
          ++skips.ignored;
          continue;
        }
        item.onlyTracked = takenFolder;
      }
      if (item.kind == Item::File) {
        item.shown = Joined(shown, item.name);
        item.rel = rel.empty() ? item.name : rel + "/" + item.name;
      }
      // A link to a folder is entered only once the walk has checked it for a loop.
      if (item.kind == Item::Folder)
        subJobs.push_back(SubJob(item, Joined(shown, item.name), Joined(abs, item.name),
                                 options.follow ? Joined(canon, item.name) : std::string()));
      items.push_back(std::move(item));
    }
  }

  const Shared &shared;
  const std::string shown, rel, abs, canon;
  // The folder's own: whether it lies in a git work tree, and its rules (those above, then its
  // own ignore files), once run.
  bool inGit;
  RuleChain rules;
  // The work tree's index, whether the folder is entered only for the tracked files below it
  // (it is ignored), and whether paths given earlier may lie below it.
  Tracked tracked;
  const bool onlyTracked;
  const bool overlaps;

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
  bool quiet = false;  // reports nothing: a look that the walk makes for itself

  State(qvx_CUtilMsgHandler *h, qvx_CCliWalkHelper *w, const qvx_CCliProject &p, const qvx_CCliWalkOptions &o,
        qvx_TCliPathSource s)
      : handler(h), helper(w), project(p), source(std::move(s)) {
    shared.options = o;
    for (const std::string &glob : o.excludes) shared.excludes.AddPattern(glob);
  }

  // The rules of the folders above a given folder: from the git work tree's top (the user's
  // excludes file first, then the repository's info/exclude), or outside a work tree from the
  // project root, down to its parent; and the work tree's index. Answers whether the folder
  // lies in a git work tree.
  bool AncestorRules(const std::string &abs, RuleChain &chain, Tracked &tracked) {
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
      qvx_CCliGitDir dir;
      if (qvx_CliGitDirOf(top, dir)) {
        std::vector<qvx_CCliGitConfigFault> bad;
        const std::string excludesFile = qvx_CliGitExcludesFile(dir, top, bad);
        for (const qvx_CCliGitConfigFault &fault : bad)
          pending.push_back(Pending{qvx_UtilMsgSevWarning, "tools/qvx-ilk/walk/cli_walk.bad_git_config",
                                    "The git configuration does not parse from here on, so what it sets below is not "
                                    "honoured.",
                                    fault.path + ":" + std::to_string(fault.line), std::string()});
        if (!excludesFile.empty()) PushRules(chain, top, excludesFile, pending);
        PushRules(chain, top, Joined(dir.commonDir, "info/exclude"), pending);
        tracked = TrackedOf(top, pending);
      }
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
    if (quiet) return;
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
        if (!TakeGivenFile(rel)) return false;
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
      if (!TakeGivenFile(rel)) return false;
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
    if (WalkedBefore(rel, true)) return false;
    // Listed under the root at rel: the folder the module's paths name.
    const std::string abs = project.AbsOf(rel);
    RuleChain rules;
    Tracked tracked;
    const bool inGit = AncestorRules(abs, rules, tracked);
    const bool overlaps = Given::HoldsBelow(shared.given.files, rel) || Given::HoldsBelow(shared.given.folders, rel);
    shared.given.folders.insert(rel);
    Enter(std::make_shared<EnterJob>(shared, path, rel, abs, shared.options.follow ? Canonical(abs) : std::string(),
                                     inGit, std::move(rules), std::move(tracked), false, overlaps));
    return false;
  }

  // Whether the file at rel, given now, is new to the walk (and then remembered).
  bool TakeGivenFile(const std::string &rel) {
    if (WalkedBefore(rel, false)) return false;
    return shared.given.files.insert(rel).second;
  }

  // Whether a folder given earlier is rel, or holds rel and its walk took rel there.
  bool WalkedBefore(const std::string &rel, bool isFolder) {
    if (shared.given.folders.empty()) return false;
    if (shared.given.folders.count(rel)) return isFolder;
    // Each folder above rel, the nearest first, up to the root ("").
    for (std::string above = rel; !above.empty();) {
      const std::size_t slash = above.rfind('/');
      above = slash == std::string::npos ? std::string() : above.substr(0, slash);
      if (shared.given.folders.count(above) && WalkTakes(above, rel, isFolder)) return true;
    }
    return false;
  }

  // Whether a walk of the folder at from takes the entry at rel below it.
  bool WalkTakes(const std::string &from, const std::string &rel, bool isFolder) {
    State probe(nullptr, nullptr, project, shared.options, [](qvx_CCliGivenPath &) { return false; });
    probe.quiet = true;
    const std::size_t slash = rel.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : rel.substr(0, slash);
    const std::string name = slash == std::string::npos ? rel : rel.substr(slash + 1);
    std::shared_ptr<EnterJob> job;
    if (!probe.Descend(from, folder, job)) return false;
    for (const Item &item : job->items)
      if (item.name == name) return isFolder ? item.kind != Item::File : item.kind == Item::File;
    return false;
  }

  // Enters the folder at from (from the root) as a walk given it would, then each folder down
  // to the one at to, below it, as that walk enters them; job: the last one entered. False when
  // the walk does not get there (a folder is left out, or cannot be listed: denied then says
  // whether for lack of permission).
  bool Descend(const std::string &from, const std::string &to, std::shared_ptr<EnterJob> &job,
               bool *denied = nullptr) {
    const std::string start = project.AbsOf(from);
    RuleChain rules;
    Tracked tracked;
    const bool inGit = AncestorRules(start, rules, tracked);
    job = std::make_shared<EnterJob>(shared, start, from, start, shared.options.follow ? Canonical(start) : std::string(),
                                     inGit, std::move(rules), std::move(tracked), false, false);
    std::size_t stepStart = from.empty() ? 0 : from.size() + 1;
    for (;;) {
      Enter(job);
      if (!job->entered) {
        if (denied) *denied = job->denied;
        job.reset();
        return false;
      }
      const EnterJob &entered = *job;
      if (stepStart >= to.size()) return true;
      const std::size_t slash = to.find('/', stepStart);
      const std::string step = to.substr(stepStart, slash == std::string::npos ? std::string::npos : slash - stepStart);
      const auto item = std::find_if(entered.items.begin(), entered.items.end(),
                                     [&step](const Item &i) { return i.name == step && i.kind != Item::File; });
      if (item == entered.items.end()) {
        job.reset();
        return true;
      }
      const std::string abs = Joined(entered.abs, step);
      const std::string canon = shared.options.follow
                                    ? (item->kind == Item::LinkedFolder ? Canonical(abs) : Joined(entered.canon, step))
                                    : std::string();
      job = entered.SubJob(*item, abs, abs, canon);
      stepStart = slash == std::string::npos ? to.size() : slash + 1;
    }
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
        entry.submodule = item.submodule;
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
      Enter(job.SubJob(item, shown, abs, canon));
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
  std::shared_ptr<EnterJob> job;
  if (!state.Descend(std::string(), rel, job, &listing.denied)) return false;
  if (!job) return true;
  listing.reached = true;
  for (const Item &item : job->items) {
    if (item.kind != Item::File)
      listing.folders.push_back(item.name);
    else if (item.brokenLink.empty() && !item.submodule) {
      listing.files.push_back(item.name);
      listing.fileIsLink.push_back(item.link);
    }
  }
  return true;
}
