// Work of the walk that may run ahead of it, on other threads: entering a folder (listing it,
// reading its ignore files, keeping the entries the walk takes) depends on nothing but the file
// system and what the folder above decided, and it is most of a walk's work. The walk tells its
// helper the folders it is going to enter as soon as it knows them, and takes each one's work
// when it gets there: done ahead, or done then.
//
// A job runs once, on whichever thread, and must touch nothing but its own members and what it
// was given to read.
#pragma once

#include <memory>
#include <vector>

class qvx_CCliWalkJob {
 public:
  virtual ~qvx_CCliWalkJob() = default;
  virtual void Run() = 0;
};

// Used by the walk's thread only.
class qvx_CCliWalkHelper {
 public:
  virtual ~qvx_CCliWalkHelper() = default;
  // Jobs the walk takes next, in that order, before any it was told of earlier: a folder's
  // subfolders, told as the walk enters it.
  virtual void Expect(const std::vector<std::shared_ptr<qvx_CCliWalkJob>> &jobs) = 0;
  // When this answers, job has run: ahead, or now on the calling thread when no other had begun.
  virtual void Finish(const std::shared_ptr<qvx_CCliWalkJob> &job) = 0;
};
