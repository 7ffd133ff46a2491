// The editor's environment: what it answers, and how it tells its observers that it goes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/editor_env.h"
#include "editor/editor_msg_handler.h"

namespace {

// Finds nothing; it serves as an address to compare and tells of its destruction through a flag,
// which must outlive it. The flag is a fixture member, and the environments that own a finder are
// locals of the tests, so they go first.
class NullFinder : public qvx_CGuiInterfResFinder {
 public:
  explicit NullFinder(bool *destroyed) : m_destroyed(destroyed) {}
  ~NullFinder() override { *m_destroyed = true; }
  int GetResFolderCnt() override { return 0; }
  qvx_CUtilStr GetResFolder(int) override { return qvx_CUtilStr(); }
  bool HasRes(const qvx_CUtilStr &) override { return false; }
  void OpenRes(const qvx_CUtilStr &, const qvx_CUtilStr &, bool, bool, qvx_CUtilStr &, qvx_CUtilPtr<qvx_CUtilStream> &,
               bool &, int) override {}

 private:
  bool *m_destroyed;
};

class EditorEnv : public ::testing::Test {
 protected:
  std::unique_ptr<qvx_CEditorEnv> MakeEnv() {
    std::unique_ptr<NullFinder> finder(new NullFinder(&finderDestroyed));
    // Taken before the move, which leaves finder null. Once the environment is gone this address
    // may be compared but not followed.
    finderPtr = finder.get();
    return std::unique_ptr<qvx_CEditorEnv>(
        new qvx_CEditorEnv(handler.Get(), registry.Get(), std::move(finder), "/projects/demo"));
  }

  // The fixture's own reference to the handler and to the registry is the 1 that remains in the
  // counts after an environment goes.
  qvx_CUtilPtr<qvx_CEditorMsgHandler> handler{new qvx_CEditorMsgHandler(nullptr)};
  qvx_CUtilPtr<qvx_CEditorSupplRegistry> registry{new qvx_CEditorSupplRegistry};
  bool finderDestroyed = false;
  NullFinder *finderPtr = nullptr;
};

TEST_F(EditorEnv, AnswersWhatItHoldsAndReleasesItWhenItGoes) {
  std::unique_ptr<qvx_CEditorEnv> env = MakeEnv();
  EXPECT_EQ(env->GetMsgHandler(), handler.Get());
  EXPECT_EQ(env->GetCompSuppl(), registry.Get());
  EXPECT_EQ(env->GetRegistry(), registry.Get());
  EXPECT_EQ(env->GetResFinder(), finderPtr);
  EXPECT_EQ(env->GetProjectFolder(), "/projects/demo");
  EXPECT_EQ(handler->GetRefCnt(), 2);
  EXPECT_EQ(registry->GetRefCnt(), 2);

  // Hiding changes the answer, not the ownership: the same finder comes back when it is shown
  // again.
  env->SetResFinderHidden(true);
  EXPECT_EQ(env->GetResFinder(), nullptr);
  env->SetResFinderHidden(false);
  EXPECT_EQ(env->GetResFinder(), finderPtr);

  // The finder was owned and dies here; the handler and the registry are shared and lose one
  // reference, from 2 to 1.
  env.reset();
  EXPECT_TRUE(finderDestroyed);
  EXPECT_EQ(handler->GetRefCnt(), 1);
  EXPECT_EQ(registry->GetRefCnt(), 1);
}

TEST_F(EditorEnv, MayHoldNoHandlerNoSupplierNoFinderAndNoProject) {
  qvx_CEditorEnv env(nullptr, nullptr, nullptr, "");
  EXPECT_EQ(env.GetMsgHandler(), nullptr);
  EXPECT_EQ(env.GetCompSuppl(), nullptr);
  EXPECT_EQ(env.GetResFinder(), nullptr);
  EXPECT_TRUE(env.GetProjectFolder().IsEmpty());
}

// An ilk's environment link, and what the environment looked like when the link heard of its
// going.
class EnvLink : public qvx_CUtilEyeRef {
 public:
  // Runs inside the environment's destruction. The eye link is already cleared by then, so the
  // environment is reached through the separate env pointer, which a test must set when it
  // attaches.
  void EyeNotifTargetGone() override {
    ++goneCnt;
    attachedDuringCallback = EyeGetTarget() != nullptr;
    // Still whole: a base-destructor notification would make these pure virtual calls.
    seenHandler = env->GetMsgHandler();
    seenSuppl = env->GetCompSuppl();
    seenFinder = env->GetResFinder();
    seenProject = std::string(env->GetProjectFolder().GetStr());
    env = nullptr;
  }

  qvx_CGuiInterfEnv *env = nullptr;
  int goneCnt = 0;
  // Starts as true, so that a callback that never ran fails the check for false.
  bool attachedDuringCallback = true;
  qvx_CUtilMsgHandler *seenHandler = nullptr;
  qvx_CCompSuppl *seenSuppl = nullptr;
  qvx_CGuiInterfResFinder *seenFinder = nullptr;
  // A copy of the characters, still readable after the environment is gone.
  std::string seenProject;
};

TEST_F(EditorEnv, EveryLinkIsUnlinkedAndToldWhileTheEnvironmentIsWhole) {
  std::unique_ptr<qvx_CEditorEnv> env = MakeEnv();
  // Three links give the notification a first, a middle and a last one, so a walk that loses its
  // place as links unlink would leave a goneCnt of 0.
  EnvLink links[3];
  for (EnvLink &link : links) {
    link.EyeAttachTo(env.get());
    link.env = env.get();
  }
  EXPECT_EQ(env->GetEyeRefCnt(), 3);
  NullFinder *finder = finderPtr;

  env.reset();
  for (const EnvLink &link : links) {
    EXPECT_EQ(link.goneCnt, 1);
    EXPECT_FALSE(link.attachedDuringCallback);
    EXPECT_EQ(link.EyeGetTarget(), nullptr);
    EXPECT_EQ(link.env, nullptr);
    EXPECT_EQ(link.seenHandler, handler.Get());
    EXPECT_EQ(link.seenSuppl, registry.Get());
    EXPECT_EQ(link.seenFinder, finder);
    EXPECT_EQ(link.seenProject, "/projects/demo");
  }
}

TEST_F(EditorEnv, DetachedLinkIsNotTold) {
  std::unique_ptr<qvx_CEditorEnv> env = MakeEnv();
  // The kept link proves that the notification ran; without it, a count of 0 for the other could
  // mean that nobody was told.
  EnvLink kept, left;
  kept.EyeAttachTo(env.get());
  kept.env = env.get();
  left.EyeAttachTo(env.get());
  // Set although no call is expected: a wrong one would then show in goneCnt instead of following
  // a null pointer.
  left.env = env.get();
  left.EyeDetach();
  env.reset();
  EXPECT_EQ(kept.goneCnt, 1);
  EXPECT_EQ(left.goneCnt, 0);
}

}  // namespace
