// Drives libhook the way a client module does: loaded at run time, entry
// points found by their decorated names.
#include "hook.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
// POSIX leaves this declaration to the program; Capture hands it to the child as its environment.
extern char** environ;
#endif

namespace {

#ifdef _WIN32
using Library = HMODULE;
Library LoadHook() { return LoadLibraryA(HOOK_LIBRARY); }
void* Symbol(Library library, const char* name) { return reinterpret_cast<void*>(GetProcAddress(library, name)); }
void UnloadHook(Library library) { FreeLibrary(library); }
bool HookStillLoaded() { return GetModuleHandleA(HOOK_LIBRARY) != nullptr; }
std::string LoadError() { return "error " + std::to_string(GetLastError()); }
#else
using Library = void*;
// RTLD_NOW resolves the library's symbols here, so a missing one fails the load and not a later
// call. RTLD_LOCAL keeps its exports out of the global scope.
Library LoadHook() { return dlopen(HOOK_LIBRARY, RTLD_NOW | RTLD_LOCAL); }
void* Symbol(Library library, const char* name) { return dlsym(library, name); }
void UnloadHook(Library library) { dlclose(library); }
// RTLD_NOLOAD loads nothing: it gives a handle only if the library is still in the process.
bool HookStillLoaded() { return dlopen(HOOK_LIBRARY, RTLD_NOW | RTLD_NOLOAD) != nullptr; }
std::string LoadError() { return dlerror(); }
#endif

using namespace std::string_literals;

// The exports have C++ linkage, so their parameter types are part of these names. Changing a
// parameter in hook.h changes the name, and Load then fails on a null symbol until the string here
// is changed too.
constexpr const char* kRegMsgCall =
    "_Z15hook_RegMsgCallNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEPFiPvS4_S4_S5_ES5_";
constexpr const char* kUnRegMsg = "_Z13hook_UnRegMsgNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi";
constexpr const char* kRunHookMsg =
    "_Z15hook_RunHookMsgNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES4_Pv";

using Labels = std::vector<std::string>;

// Splits "A,B,C" into labels; "" is no label.
Labels Split(const std::string& joined) {
  Labels labels;
  std::istringstream in(joined);
  for (std::string label; std::getline(in, label, ',');) labels.push_back(label);
  return labels;
}

// One entry of the call log. It owns its strings, because the callback's parameters are gone once
// the callback returns.
struct Call {
  std::string label;
  std::string name;
  std::string data;
};

// Loads the library anew for each test, so the registry starts empty and ids start at 1. Reg
// stores a Client and registers Record with its address; Run passes the call log, to which Record
// adds an entry before it runs the client's body.
class HookTest : public ::testing::Test {
 protected:
  // What a registration does when called, after its call is recorded; it gets
  // the callback's own copies of name and payload.
  using Body = std::function<void(std::string& name, std::string& data)>;

  void SetUp() override { Load(); }
  void TearDown() override { Unload(); }

  // The ASSERT macros return from the function they stand in, so this must stay void. A fatal
  // failure during SetUp keeps the test body from running.
  void Load() {
    handle_ = LoadHook();
    ASSERT_NE(handle_, nullptr) << LoadError();
    // decltype only takes the type from hook.h and does not use the function, so the test needs no
    // link to the library.
    regMsgCall_ = reinterpret_cast<decltype(&hook_RegMsgCall)>(Symbol(handle_, kRegMsgCall));
    unRegMsg_ = reinterpret_cast<decltype(&hook_UnRegMsg)>(Symbol(handle_, kUnRegMsg));
    runHookMsg_ = reinterpret_cast<decltype(&hook_RunHookMsg)>(Symbol(handle_, kRunHookMsg));
    ASSERT_TRUE(regMsgCall_ && unRegMsg_ && runHookMsg_);
  }

  void Unload() {
    // A null handle makes a second call harmless: a test may unload by itself and TearDown still
    // runs. The three function pointers must not be called again until Load has set them anew.
    if (handle_ != nullptr) UnloadHook(handle_);
    handle_ = nullptr;
  }

  std::int32_t Reg(const std::string& name, const std::string& label, Body body = {}) {
    // Stored before the call, because its address becomes `user`. Clients stay in the deque even
    // after their registration is refused or removed, so that address holds for the whole test.
    clients_.push_back(Client{label, std::move(body)});
    return regMsgCall_(name, Record, &clients_.back());
  }
  std::int32_t RegNull(const std::string& name) { return regMsgCall_(name, nullptr, nullptr); }
  std::int32_t Unreg(const std::string& name, std::int32_t id) { return unRegMsg_(name, id); }
  std::int32_t Run(const std::string& name, const std::string& data = "payload") {
    // A body that calls Run itself adds to the same log, so nested calls show up in the order they
    // happened.
    return runHookMsg_(name, data, &calls_);
  }

  // Labels called since the last look.
  Labels TakeLabels() {
    Labels labels;
    for (const Call& call : calls_) labels.push_back(call.label);
    // Emptying the log drops the names and payloads too; a test that checks those must read calls_
    // before it asks for the labels.
    calls_.clear();
    return labels;
  }

  std::vector<Call> calls_;
  Library handle_ = nullptr;

 private:
  // What `user` points to. An empty body means that the call is recorded and nothing more happens.
  struct Client {
    std::string label;
    Body body;
  };

  // The run's `arg` is the call log, `user` the client.
  static std::int32_t Record(void* user, std::string name, std::string data, void* arg) {
    auto* client = static_cast<Client*>(user);
    // Logged before the body runs, so a body that throws or overwrites its strings still leaves an
    // entry with the values received.
    static_cast<std::vector<Call>*>(arg)->push_back(Call{client->label, name, data});
    // Passes this function's own parameters by reference, which lets a body scribble over the
    // copies the registry handed out.
    if (client->body) client->body(name, data);
    return -7;  // not read by the registry
  }

  decltype(&hook_RegMsgCall) regMsgCall_ = nullptr;
  decltype(&hook_UnRegMsg) unRegMsg_ = nullptr;
  decltype(&hook_RunHookMsg) runHookMsg_ = nullptr;
  std::deque<Client> clients_;  // stable addresses for `user`
};

// ---- ids and results -------------------------------------------------------

enum class Op { Reg, RegNull, Unreg, Run };

// One call and what it must give. The order of the fields matters, as the Reg steps fill the first
// four by position. An empty `called` means that no callback may run.
struct Step {
  Op op;
  std::string name;
  std::int32_t result;
  std::string label = "";   // Reg: the new registration's label
  std::int32_t id = 0;      // Unreg
  std::string called = "";  // Run: labels called, in order
};

struct Scenario {
  // Becomes part of the test's name, so it must be unique in its table and made of letters and
  // digits.
  const char* title;
  std::vector<Step> steps;
};

// In IdFollowsLiveCount, removing c1 leaves one live registration, so c3 gets 1 + 1 = 2, the id c2
// still has. Removing id 2 then takes c2, the older one, and the run calls c3. The names with a
// zero byte need the s suffix: without it "a\0b" would end at the zero and become "a".
const Scenario kScenarios[] = {
    {"IdsCountPerName",
     {{Op::Reg, "a", 1, "a1"},
      {Op::Reg, "a", 2, "a2"},
      {Op::Reg, "a", 3, "a3"},
      {Op::Reg, "b", 1, "b1"},
      {.op = Op::Run, .name = "a", .result = 0, .called = "a1,a2,a3"},
      {.op = Op::Run, .name = "b", .result = 0, .called = "b1"}}},
    // The id is the live count + 1, so ids repeat; removal takes the oldest match.
    {"IdFollowsLiveCount",
     {{Op::Reg, "c", 1, "c1"},
      {Op::Reg, "c", 2, "c2"},
      {.op = Op::Unreg, .name = "c", .result = 0, .id = 1},
      {Op::Reg, "c", 2, "c3"},
      {.op = Op::Unreg, .name = "c", .result = 0, .id = 2},
      {.op = Op::Run, .name = "c", .result = 0, .called = "c3"},
      {.op = Op::Unreg, .name = "c", .result = 0, .id = 2},
      {.op = Op::Run, .name = "c", .result = 0, .called = ""},
      {Op::Reg, "c", 1, "c4"}}},
    {"MissingIdChangesNothing",
     {{Op::Reg, "d", 1, "d1"},
      {.op = Op::Unreg, .name = "d", .result = 0, .id = 5},
      {.op = Op::Unreg, .name = "d", .result = 0, .id = 0},
      {.op = Op::Unreg, .name = "d", .result = 0, .id = -1},
      {.op = Op::Run, .name = "d", .result = 0, .called = "d1"},
      {Op::Reg, "d", 2, "d2"}}},
    {"EmptiedNameStaysKnown",
     {{Op::Reg, "e", 1, "e1"},
      {.op = Op::Unreg, .name = "e", .result = 0, .id = 1},
      {.op = Op::Run, .name = "e", .result = 0, .called = ""},
      {.op = Op::Unreg, .name = "e", .result = 0, .id = 1},
      {Op::Reg, "e", 1, "e2"}}},
    {"EmptyAndUnknownNames",
     {{.op = Op::Run, .name = "never", .result = -1},
      {.op = Op::Unreg, .name = "never", .result = -1, .id = 1},
      {Op::Reg, "", -1, "x"},
      {.op = Op::Run, .name = "", .result = -1},
      {.op = Op::Unreg, .name = "", .result = -1, .id = 1},
      {.op = Op::RegNull, .name = "f", .result = -1},
      {.op = Op::Run, .name = "f", .result = -1},
      {.op = Op::Unreg, .name = "f", .result = -1, .id = 1}}},
    {"NamesDifferingInCase",
     {{Op::Reg, "Msg", 1, "M1"},
      {Op::Reg, "msg", 1, "m1"},
      {Op::Reg, "msg", 2, "m2"},
      {.op = Op::Run, .name = "msg", .result = 0, .called = "m1,m2"},
      {.op = Op::Run, .name = "Msg", .result = 0, .called = "M1"},
      {.op = Op::Run, .name = "MSG", .result = -1},
      {.op = Op::Unreg, .name = "MSG", .result = -1, .id = 1}}},
    {"EveryByteCounts",
     {{Op::Reg, "a\0b"s, 1, "nul-b"},
      {Op::Reg, "a", 1, "a"},
      {Op::Reg, "a\0c"s, 1, "nul-c"},
      {Op::Reg, "\xff", 1, "high"},
      {.op = Op::Run, .name = "a\0b"s, .result = 0, .called = "nul-b"},
      {.op = Op::Run, .name = "a", .result = 0, .called = "a"},
      {.op = Op::Run, .name = "\xff", .result = 0, .called = "high"},
      {.op = Op::Run, .name = "a\0"s, .result = -1},
      {.op = Op::Run, .name = "a ", .result = -1}}},
};

// GoogleTest finds this by the argument's type and shows the title in its messages in place of the
// raw bytes of the struct.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.title; }

class HookScenario : public HookTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(HookScenario, ResultsAndCalls) {
  int index = 0;
  for (const Step& step : GetParam().steps) {
    // Adds the position to failures inside this pass of the loop. Counting starts at 0, so "step
    // 3" is the fourth entry.
    SCOPED_TRACE("step " + std::to_string(index++));
    // The steps share one registry and a failed EXPECT does not stop them, so one wrong result can
    // make later steps fail as well; read the first failure first.
    switch (step.op) {
      case Op::Reg: EXPECT_EQ(Reg(step.name, step.label), step.result); break;
      case Op::RegNull: EXPECT_EQ(RegNull(step.name), step.result); break;
      case Op::Unreg: EXPECT_EQ(Unreg(step.name, step.id), step.result); break;
      case Op::Run:
        EXPECT_EQ(Run(step.name), step.result);
        // Checked for refused runs too: with result -1 the expected list is empty, which shows
        // that no callback was reached.
        EXPECT_EQ(TakeLabels(), Split(step.called));
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Registry, HookScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.title); });

// ---- runs ------------------------------------------------------------------

TEST_F(HookTest, CallbacksRunInOrderWithPrivateCopies) {
  const std::string name = "chat.message";
  // 100,006 bytes with a zero as the third: handling the payload as a C string would cut it to
  // "he".
  const std::string data = "he\0llo"s + std::string(100000, 'x');
  // If callbacks shared their strings, the second would receive the name "scribbled" and an empty
  // payload.
  const Body scribble = [](std::string& n, std::string& d) {
    n.assign("scribbled");
    d.clear();
  };
  Reg(name, "first", scribble);
  Reg(name, "second", scribble);
  Reg(name, "third");

  EXPECT_EQ(Run(name, data), 0);
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(TakeLabels(), Split("first,second,third"));
  // The second run shows that the scribbling reached neither the stored registrations nor the name
  // they are found under.
  EXPECT_EQ(Run(name, data), 0);
  // TakeLabels emptied the log after the first run, so these are the second run's calls.
  for (const Call& call : calls_) {
    EXPECT_EQ(call.name, name) << call.label;
    EXPECT_EQ(call.data, data) << call.label;
  }
}

TEST_F(HookTest, ThrowingCallbackIsCalledOnceThenDropped) {
  Reg("m", "a");
  // One exception derives from std::exception and the other is a plain int, so a handler for
  // std::exception alone would not pass.
  Reg("m", "throws", [](std::string&, std::string&) { throw std::runtime_error("boom"); });
  Reg("m", "throws-int", [](std::string&, std::string&) { throw 42; });
  Reg("m", "d");

  EXPECT_EQ(Run("m"), 0);
  EXPECT_EQ(TakeLabels(), Split("a,throws,throws-int,d"));
  EXPECT_EQ(Run("m"), 0);
  EXPECT_EQ(TakeLabels(), Split("a,d"));
  // Dropped registrations no longer count: a and d are live, so the next id is 2 + 1.
  EXPECT_EQ(Reg("m", "e"), 3);
}

TEST_F(HookTest, RegistrationDuringRunIsReachedBySameRun) {
  bool registered = false;
  Reg("m", "a", [&](std::string&, std::string&) {
    if (registered) return;
    registered = true;
    // With a and b live the new id is 3, and the registration joins the end of the list being
    // walked, after b.
    EXPECT_EQ(Reg("m", "late"), 3);
    EXPECT_EQ(Reg("new.name", "other"), 1);  // the map grows under the run
  });
  Reg("m", "b");

  EXPECT_EQ(Run("m"), 0);
  EXPECT_EQ(TakeLabels(), Split("a,b,late"));
  EXPECT_EQ(Run("new.name"), 0);
  EXPECT_EQ(TakeLabels(), Split("other"));
}

// Registrations A(1), B(2), C(3); on its first call B does `actions` ("-N"
// unregisters id N, "+L" registers L) under the name being run.
struct RemovalCase {
  const char* title;
  // Carried out in order within one call of B, so a later action sees the list as the earlier ones
  // left it.
  std::vector<std::string> actions;
  std::string firstRun;
  std::string secondRun;
  // The id a registration gets after both runs, which reveals the live count: 3 means that two are
  // left.
  std::int32_t nextId;
};

// In Own, B removes itself and the walk must still reach C. In ReplaceLaterThenRemove, removing C
// leaves two live, so D gets id 3 and the second "-3" takes D; A and B remain and the next id is
// 3.
const RemovalCase kRemovalCases[] = {
    {"Own", {"-2"}, "A,B,C", "A,C", 3},
    {"Later", {"-3"}, "A,B", "A,B", 3},
    {"Earlier", {"-1"}, "A,B,C", "B,C", 3},
    {"All", {"-1", "-2", "-3"}, "A,B", "", 1},
    {"OwnThenRegister", {"-2", "+D"}, "A,B,C,D", "A,C,D", 4},
    // D gets the id C had; the second removal must find D, not C again.
    {"ReplaceLaterThenRemove", {"-3", "+D", "-3"}, "A,B", "A,B", 3},
};

void PrintTo(const RemovalCase& removal, std::ostream* out) { *out << removal.title; }

class HookRemovalDuringRun : public HookTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(HookRemovalDuringRun, WalkSkipsRemovedAndNeverTouchesFreedNodes) {
  // B acts in the first run only, so the second run shows the list those actions left.
  bool acted = false;
  Reg("m", "A");
  Reg("m", "B", [&](std::string&, std::string&) {
    if (acted) return;
    acted = true;
    for (const std::string& action : GetParam().actions) {
      if (action[0] == '-') {
        // Skips the sign: "-2" names id 2, not a negative number. Removing an id that is not there
        // gives 0 too, so the expected labels are what prove the removal.
        EXPECT_EQ(Unreg("m", std::stoi(action.substr(1))), 0);
      } else {
        Reg("m", action.substr(1));
      }
    }
  });
  Reg("m", "C");

  EXPECT_EQ(Run("m"), 0);
  EXPECT_EQ(TakeLabels(), Split(GetParam().firstRun));
  EXPECT_EQ(Run("m"), 0);
  EXPECT_EQ(TakeLabels(), Split(GetParam().secondRun));
  EXPECT_EQ(Reg("m", "next"), GetParam().nextId);
}

INSTANTIATE_TEST_SUITE_P(Registry, HookRemovalDuringRun, ::testing::ValuesIn(kRemovalCases),
                         [](const auto& info) { return std::string(info.param.title); });

// The inner run removes the registration the outer run stands on; the outer
// walk must still step on safely when the inner run ends first.
TEST_F(HookTest, NestedRunOfSameNameKeepsOuterWalkSafe) {
  bool nested = false;
  Reg("m", "A", [&](std::string&, std::string&) {
    // Ends the recursion: A is called again by the run it starts, and would otherwise start
    // another without end.
    if (nested) return;
    nested = true;
    EXPECT_EQ(Run("m"), 0);
  });
  // B runs twice in the first outer run. Its first call removes A; its second finds no id 1 and
  // still gets 0, because the name is known.
  Reg("m", "B", [&](std::string&, std::string&) { EXPECT_EQ(Unreg("m", 1), 0); });
  Reg("m", "C");

  EXPECT_EQ(Run("m"), 0);
  // The outer run calls A, whose inner run calls A, B and C; the outer walk then goes on from the
  // removed A to B and C.
  EXPECT_EQ(TakeLabels(), Split("A,A,B,C,B,C"));
  EXPECT_EQ(Run("m"), 0);
  EXPECT_EQ(TakeLabels(), Split("B,C"));
}

// ---- library ---------------------------------------------------------------

TEST_F(HookTest, UnloadFreesTheRegistry) {
  ASSERT_EQ(Reg("m", "a"), 1);
  Unload();
  EXPECT_FALSE(HookStillLoaded()) << "library stayed loaded";
  Load();
  // -1 means that the name is unknown. A registry that had outlived the unload would still know
  // "m" and return 0.
  EXPECT_EQ(Run("m"), -1);
}

// On Windows the cross objdump checks the exports (dll_exports_test.py).
#ifndef _WIN32
// Standard output of a program started with `argv` (no shell).
std::string Capture(const std::vector<std::string>& argv) {
  int fds[2];
  // With no pipe the output is empty, which the caller's comparison reports as a failure.
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end; the read end is of no use to it and
  // is closed.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> args;
  // These point into the strings of `argv`, which outlive the spawn. The cast is there because
  // posix_spawnp takes non-const pointers; the null added below ends the list.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Must come before the reading: read reports the end only once no write end is open, so with
  // this one left open the loop would never finish.
  close(fds[1]);
  std::string out;
  char buffer[4096];
  // Reads to the end before waiting for the child, which would block on a full pipe if nobody
  // emptied it.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(fds[0]);
  // After a failed spawn there is no child to wait for, and `out` is empty.
  if (spawned == 0) waitpid(pid, nullptr, 0);
  return out;
}

TEST(HookLibrary, ExportsExactlyTheThreeEntryPoints) {
  const std::string listing = Capture({"nm", "-D", "--defined-only", HOOK_LIBRARY});
  std::set<std::string> exported;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    // The symbol's name follows the last space. In a line without one, rfind gives npos, and npos
    // + 1 wraps to 0, so the whole line is taken.
    exported.insert(line.substr(line.rfind(' ') + 1));
  }
  // Comparing whole sets catches an extra export as well as a missing one.
  EXPECT_EQ(exported, (std::set<std::string>{kRegMsgCall, kUnRegMsg, kRunHookMsg})) << listing;
}

#endif

}  // namespace
