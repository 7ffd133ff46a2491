/*
 * Walks files and folders depth first and hands out one file per call of Next, leaving out what
 * the options, the exclude globs and the ignore files rule out. The folders being walked are a
 * stack of frames, each with its filtered, sorted items; the ignore rules in force are a second
 * stack, and each frame remembers how high that one was before it. Enter pushes onto both, and
 * Next pops both when a frame is used up. ListFolder uses the same Enter to step down to one
 * folder, so its listing follows the walk's filtering.
 */
#include "cli_walk.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "quorvex_util/util_msg.h"
#include "walk/cli_ignore.h"

namespace {

namespace fs = std::filesystem;

// The path is the message's first info and fill1 its second, the one that the texts name as [1].
void Report(qvx_CUtilMsgHandler *handler, int severity, const char *ident, const char *text,
            const std::string &path, const std::string &fill1 = std::string()) {
  qvx_CUtilMsg msg(ident, text);
  msg.AddInfo(qvx_CUtilStr(path.data(), static_cast<int>(path.size())));
  msg.AddInfo(qvx_CUtilStr(fill1.data(), static_cast<int>(fill1.size())));
  qvx_CUtilMsgHandler::ReportTo(handler, severity, msg);
}

// Adds no second slash after a top folder: "/" and "a" give "/a".
std::string Joined(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  if (folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

bool IsVcsFolder(const std::string &name) { return name == ".git" || name == ".hg" || name == ".svn"; }

// Falls back to the path as given when it cannot be resolved, so that callers still have something
// to compare.
std::string Canonical(const std::string &abs) {
  std::error_code error;
  const fs::path canon = fs::canonical(fs::u8path(abs), error);
  return error ? abs : canon.generic_u8string();
}

// The parent of an absolute '/'-separated path, or "" at the top.
std::string ParentOf(const std::string &abs) {
  // "/a/b" gives "/a", then "/", then "", and "C:/x" gives "C:/", then "". The empty answer ends
  // the climb in PushAncestorRules.
  const std::size_t slash = abs.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == abs.size()) return std::string();
  if (slash == 0) return "/";
  if (slash == 2 && abs[1] == ':') return abs.substr(0, 3);  // "C:/"
  return abs.substr(0, slash);
}

// The rules of one ignore file, matched against paths relative to the folder they apply to.
struct RuleSet {
  std::size_t pathStart;  // where, in an entry's absolute path, the path from the rules' folder starts
  qvx_CCliIgnoreRules rules;
};

// An entry that passed the filters. Links to regular files and broken links are of kind File;
// LinkedFolder occurs only when links are followed.
struct Item {
  enum Kind { File, Folder, LinkedFolder };
  std::string name;
  Kind kind;
  // Why the link's target cannot be reached; empty for other entries.
  std::string brokenLink;
};

// A folder being walked. The paths name the same folder: shown as the caller spelled it, rel from
// the project root, abs absolute, and canon with links resolved, which is empty unless links are
// followed.
struct Frame {
  std::string shown, rel, abs, canon;
  std::vector<Item> items;
  std::size_t next = 0;
  // The height of the rules stack to return to when this folder is done.
  std::size_t rulesBefore = 0;
  bool inGit = false;
};

}  // namespace

// rules holds the sets of outer folders below those of inner ones; IsIgnored and the unwinding in
// Next both depend on that order.
struct qvx_CCliWalk::State {
  qvx_CUtilMsgHandler *handler;
  const qvx_CCliProject &project;
  qvx_CCliWalkOptions options;
  qvx_TCliPathSource source;
  qvx_CCliIgnoreRules excludes;
  std::vector<Frame> frames;
  std::vector<RuleSet> rules;
  qvx_CCliWalkSkips skips;
  std::string scratch;

  State(qvx_CUtilMsgHandler *h, const qvx_CCliProject &p, const qvx_CCliWalkOptions &o, qvx_TCliPathSource s)
      : handler(h), project(p), options(o), source(std::move(s)) {
    for (const std::string &glob : options.excludes) excludes.AddPattern(glob);
  }

  // Reads the ignore file at path, if there is one, as rules for entries under folder.
  void PushRules(const std::string &folder, const std::string &path) {
    std::ifstream stream(fs::u8path(path), std::ios::binary);
    // A file that cannot be opened is passed over silently, which lets PushAncestorRules try names
    // that may not exist.
    if (!stream) return;
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
      Report(handler, qvx_UtilMsgSevWarning, "tools/qvx-ilk/walk/cli_walk.cannot_read_ignore",
             "The ignore file cannot be read, so its rules are not honoured.", path);
      return;
    }
    // For folder "/p/src" the start is 7, so "/p/src/a.c" is matched as "a.c"; for "/" it is 1, as
    // the slash is already counted. folder must not be empty.
    RuleSet set{folder.size() + (folder.back() == '/' ? 0 : 1), qvx_CCliIgnoreRules()};
    set.rules.AddLines(text);
    // A folder may thus add no set, one or two, which is why frames store a height and not a
    // count.
    if (!set.rules.IsEmpty()) rules.push_back(std::move(set));
  }

  // The rules of the folders above a given folder: from the git work tree's top (its
  // .git/info/exclude first), or outside a work tree from the project root, down to its parent.
  // Answers whether the folder lies in a git work tree.
  bool PushAncestorRules(const std::string &abs) {
    // Collected from the nearest folder outwards. The folder itself is left out, because Enter
    // reads its ignore files.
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
    // The search for the top comes first because its answer is returned even when no rules are
    // read.
    if (options.noIgnore) return !top.empty();
    if (top.empty()) {
      // Outside a work tree only the project's own folders count.
      const std::string &root = project.GetRoot();
      // With root "/home/p" and abs "/home/p/a/b", "/home/p/a" and "/home/p" stay, while "/home"
      // and "/" go.
      above.erase(std::remove_if(above.begin(), above.end(),
                                 [&root](const std::string &folder) {
                                   return folder.size() < root.size() || folder.compare(0, root.size(), root) != 0;
                                 }),
                  above.end());
    } else {
      // Pushed first, so any other ignore file that has a verdict overrules it.
      PushRules(top, Joined(top, ".git/info/exclude"));
      // The loop stopped at the top before adding it.
      if (top != abs) above.push_back(top);
    }
    // Reversed to go from the outermost folder inwards, so that the nearest folder's rules end up
    // on top of the stack.
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
      if (!top.empty()) PushRules(*it, Joined(*it, ".gitignore"));
      // Pushed after .gitignore, so in the same folder .ignore has the stronger word.
      PushRules(*it, Joined(*it, ".ignore"));
    }
    return !top.empty();
  }

  // folder joined with name, in a buffer kept for the next entry.
  const std::string &EntryPath(const std::string &folder, const std::string &name) {
    // The result refers to scratch and holds only until the next call. folder must not be empty.
    scratch.assign(folder);
    if (scratch.back() != '/') scratch += '/';
    scratch += name;
    return scratch;
  }

  bool IsIgnored(const std::string &abs, const std::string &name, bool isFolder) const {
    // From the innermost set outwards, the first set with a verdict decides. An inner set can
    // therefore keep an entry that an outer one ignores.
    for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
      const qvx_ECliIgnoreVerdict verdict = it->rules.Decide(abs.data() + it->pathStart, abs.size() - it->pathStart,
                                                             name.data(), name.size(), isFolder);
      if (verdict != qvx_ECliIgnoreVerdict::None) return verdict == qvx_ECliIgnoreVerdict::Ignored;
    }
    return false;
  }

  // Pushes one frame on success and none on failure, which is how callers tell the two apart.
  // inGit says whether a folder above lies in a work tree; finding .git here turns it on for this
  // folder and those below.
  void Enter(const std::string &shown, const std::string &rel, const std::string &abs, bool inGit,
             const std::string &canon) {
    Frame frame;
    frame.shown = shown;
    frame.rel = rel;
    frame.abs = abs;
    frame.canon = canon;
    frame.rulesBefore = rules.size();
    std::vector<fs::directory_entry> listed;
    std::error_code error;
    fs::directory_iterator it(fs::u8path(abs), error);
    // Gathered in full before any entry is judged, because the ignore files may come anywhere in
    // the iterator's order.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) listed.push_back(*it);
    // Left before any rules are pushed, so there is nothing to unwind.
    if (error) {
      Report(handler, qvx_UtilMsgSevError, "tools/qvx-ilk/walk/cli_walk.cannot_list",
             "The folder cannot be listed: [1].", shown, error.message());
      return;
    }
    bool hasGitignore = false, hasIgnore = false;
    for (const fs::directory_entry &entry : listed) {
      const fs::path name = entry.path().filename();
      if (name == ".git") inGit = true;
      if (name == ".gitignore") hasGitignore = true;
      if (name == ".ignore") hasIgnore = true;
    }
    frame.inGit = inGit;
    if (!options.noIgnore) {
      // A .gitignore counts only inside a work tree, an .ignore anywhere. Both must be on the
      // stack before the loop below judges this folder's entries.
      if (inGit && hasGitignore) PushRules(abs, Joined(abs, ".gitignore"));
      if (hasIgnore) PushRules(abs, Joined(abs, ".ignore"));
    }

    for (const fs::directory_entry &entry : listed) {
      Item item{entry.path().filename().u8string(), Item::File, std::string()};
      // Checked before hidden names, so .git is counted as version control. An entry left out is
      // counted once, under the first reason that fits.
      if (IsVcsFolder(item.name)) {
        ++skips.vcs;
        continue;
      }
      if (item.name[0] == '.' && !options.hidden) {
        ++skips.hidden;
        continue;
      }
      std::error_code typeError;
      // Links are looked at first, since is_directory would follow them and a linked folder would
      // be entered even without the follow option.
      if (entry.is_symlink(typeError)) {
        const fs::file_status target = fs::status(entry.path(), typeError);
        if (typeError) {
          // A broken link is not skipped: it stays a File, and Next hands it on with the reason.
          item.brokenLink = typeError.message();
        } else if (fs::is_directory(target)) {
          if (!options.follow) {
            ++skips.linkedFolders;
            continue;
          }
          item.kind = Item::LinkedFolder;
        } else if (!fs::is_regular_file(target)) {
          ++skips.special;
          continue;
        }
      } else if (entry.is_directory(typeError)) {
        item.kind = Item::Folder;
      } else if (!entry.is_regular_file(typeError)) {
        ++skips.special;
        continue;
      }
      const bool isFolder = item.kind != Item::File;
      if (!excludes.IsEmpty()) {
        // Exclude globs are matched against the path from the project root, unlike ignore rules,
        // which are matched from their own folder.
        const std::string entryRel = rel.empty() ? item.name : rel + "/" + item.name;
        if (excludes.Decide(entryRel.data(), entryRel.size(), item.name.data(), item.name.size(), isFolder) ==
            qvx_ECliIgnoreVerdict::Ignored) {
          ++skips.excluded;
          continue;
        }
      }
      if (!rules.empty() && IsIgnored(EntryPath(abs, item.name), item.name, isFolder)) {
        ++skips.ignored;
        continue;
      }
      frame.items.push_back(std::move(item));
    }
    // Directory order is unspecified; sorting makes the walk's order repeatable.
    std::sort(frame.items.begin(), frame.items.end(), [](const Item &a, const Item &b) { return a.name < b.name; });
    frames.push_back(std::move(frame));
  }

  // Starts on a given path: a file is the entry (true), a folder is entered.
  bool Start(const std::string &path, qvx_CCliWalkEntry &entry) {
    std::string rel;
    if (!project.RelOf(path, rel)) {
      Report(handler, qvx_UtilMsgSevError, "tools/qvx-ilk/walk/cli_walk.outside_root",
             "The path lies outside the project root [1], where the editor cannot reach it; give --root to work "
             "on another folder.", path,
             project.GetRoot());
      return false;
    }
    const fs::path fsPath = fs::u8path(path);
    std::error_code error;
    const fs::file_status status = fs::status(fsPath, error);
    if (status.type() == fs::file_type::not_found) {
      std::error_code linkError;
      // A path whose target is missing may still exist as a link, so symlink_status, which does
      // not follow it, tells the two messages apart.
      if (fs::is_symlink(fs::symlink_status(fsPath, linkError)))
        Report(handler, qvx_UtilMsgSevError, "tools/qvx-ilk/walk/cli_walk.broken_link",
               "The symbolic link leads to nothing: [1].", path, error.message());
      else
        Report(handler, qvx_UtilMsgSevError, "tools/qvx-ilk/walk/cli_walk.no_such_path",
               "There is no such file or folder.", path);
      return false;
    }
    if (status.type() == fs::file_type::none) {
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
    const std::string abs = qvx_CliAbsGeneric(path);
    const bool inGit = PushAncestorRules(abs);
    Enter(path, rel, abs, inGit, options.follow ? Canonical(abs) : std::string());
    // Rules of the folders above belong to this given path alone.
    if (!frames.empty()) frames.back().rulesBefore = 0;
    else rules.clear();
    return false;
  }

  // Loops until it has a file or the source runs dry. Paths that fail and folders without entries
  // just lead to another round.
  bool Next(qvx_CCliWalkEntry &entry) {
    for (;;) {
      if (frames.empty()) {
        std::string path;
        if (!source(path)) return false;
        // Reached only with no frames open, so the rules of one given path do not mix with those
        // of the next.
        if (Start(path, entry)) return true;
        continue;
      }
      Frame &frame = frames.back();
      if (frame.next == frame.items.size()) {
        // Takes away this folder's own rules before its parent's next item is handled.
        rules.resize(frame.rulesBefore);
        frames.pop_back();
        continue;
      }
      Item &item = frame.items[frame.next++];
      const std::string shown = Joined(frame.shown, item.name);
      const std::string rel = frame.rel.empty() ? item.name : frame.rel + "/" + item.name;
      if (item.kind == Item::File) {
        // The reason can be moved out because next has already passed this item.
        entry = qvx_CCliWalkEntry{shown, rel, std::move(item.brokenLink)};
        return true;
      }
      const std::string abs = Joined(frame.abs, item.name);
      std::string canon;
      if (options.follow) {
        // A real folder below a resolved one needs no lookup: its resolved path is the parent's
        // plus its name. Only a link can lead elsewhere.
        canon = item.kind == Item::LinkedFolder ? Canonical(abs) : Joined(frame.canon, item.name);
        if (item.kind == Item::LinkedFolder) {
          // Compared with the open folders only, so a link back to an enclosing folder is stopped,
          // while two links to the same folder elsewhere are both walked.
          const auto loop = std::find_if(frames.begin(), frames.end(),
                                         [&canon](const Frame &outer) { return outer.canon == canon; });
          if (loop != frames.end()) {
            ++skips.loops;
            Report(handler, qvx_UtilMsgSevWarning, "tools/qvx-ilk/walk/cli_walk.link_loop",
                   "The link leads back to \"[1]\", which holds it; it is not followed.", shown, loop->shown);
            continue;
          }
        }
      }
      // Enter pushes onto frames and may move them, so frame and item must not be used after this
      // call.
      Enter(shown, rel, abs, frame.inGit, canon);
    }
  }
};

qvx_CCliWalk::qvx_CCliWalk(qvx_CUtilMsgHandler *handler, const qvx_CCliProject &project,
                           const qvx_CCliWalkOptions &options, qvx_TCliPathSource source)
    : m_state(new State(handler, project, options, std::move(source))) {}

qvx_CCliWalk::~qvx_CCliWalk() {}

bool qvx_CCliWalk::Next(qvx_CCliWalkEntry &entry) { return m_state->Next(entry); }

const qvx_CCliWalkSkips &qvx_CCliWalk::GetSkips() const { return m_state->skips; }

// False means that a folder on the way could not be listed. If a step is not there or was filtered
// out, the answer is true with reached left unset.
bool qvx_CCliWalk::ListFolder(qvx_CUtilMsgHandler *handler, const qvx_CCliProject &project,
                              const qvx_CCliWalkOptions &options, const std::string &rel,
                              qvx_CCliWalkListing &listing) {
  listing = qvx_CCliWalkListing();
  // The source yields nothing because Next is not called here; only the state's stacks and Enter
  // are used.
  State state(handler, project, options, [](std::string &) { return false; });
  // Down from the root, one folder at a time, as a walk of the root enters them.
  std::string abs = project.GetRoot(), at;
  bool inGit = state.PushAncestorRules(abs);
  std::string canon = options.follow ? Canonical(abs) : std::string();
  std::size_t stepStart = 0;
  for (;;) {
    const std::size_t framesBefore = state.frames.size();
    // Frames are not popped on the way down, so the rules of each folder passed stay in force for
    // the next.
    state.Enter(abs, at, abs, inGit, canon);
    if (state.frames.size() == framesBefore) return false;
    const Frame &frame = state.frames.back();
    if (stepStart >= rel.size()) break;
    const std::size_t slash = rel.find('/', stepStart);
    // For "a/b" the steps are "a", then "b" from position 2; after that stepStart is 3, the
    // length, and the loop ends once "b" is entered.
    const std::string step = rel.substr(stepStart, slash == std::string::npos ? std::string::npos : slash - stepStart);
    // Searches the filtered items, so a folder that the walk would leave out cannot be reached by
    // naming it.
    const auto item = std::find_if(frame.items.begin(), frame.items.end(),
                                   [&step](const Item &i) { return i.name == step && i.kind != Item::File; });
    if (item == frame.items.end()) return true;
    canon = options.follow ? (item->kind == Item::LinkedFolder ? Canonical(Joined(abs, step)) : Joined(canon, step))
                           : std::string();
    // Taken from the frame, since Enter may have found .git in this folder.
    inGit = frame.inGit;
    abs = Joined(abs, step);
    at = at.empty() ? step : at + "/" + step;
    stepStart = slash == std::string::npos ? rel.size() : slash + 1;
  }
  listing.reached = true;
  for (const Item &item : state.frames.back().items) {
    // Followed links to folders are listed as folders; broken links appear in neither list.
    if (item.kind != Item::File)
      listing.folders.push_back(item.name);
    else if (item.brokenLink.empty())
      listing.files.push_back(item.name);
  }
  return true;
}
