// The driver of one update run, in every mode: the installation folder, the
// close-the-client prompt and shutdown (windowed mode), the worker thread, the
// engine's life and the progress arithmetic. The worker reaches whatever shows
// progress only through a message target: the window, or nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/message_target.h"
#include "engine/update_messages.h"
#include "shell/run_progress.h"
#include "shell/run_summary.h"

class CUpdateEngine;

class CUpdateRun {
 public:
  // The fixed pauses of a run; tests shorten them.
  struct Timing {
    unsigned startDelayMs = 2000;
    unsigned terminatePauseMs = 1000;
    // A client that cannot be ended must not hold the run for long.
    unsigned terminateLimitMs = 30000;
  };

  // What the run asks or tells its user. The window puts its dialogs in place;
  // without one nobody is asked (a running client is not closed) and the
  // texts go to standard error.
  struct Prompts {
    // True when the user lets the run close the client; `text` names its processes.
    std::function<bool(const std::wstring& text)> confirmClose;
    std::function<void(const std::wstring& text)> tell;
  };

  CUpdateRun(std::wstring source, std::wstring second, std::wstring baseFolder, std::wstring mode);
  // A worker that still holds the engine belongs to a process that is ending:
  // it is left to run, and the engine with it.
  ~CUpdateRun();
  CUpdateRun(const CUpdateRun&) = delete;
  CUpdateRun& operator=(const CUpdateRun&) = delete;

  // Runs on the calling thread: the window's in windowed mode, start-up's
  // otherwise. Finds the installation, in windowed mode asks to close a running
  // client and ends it, starts the worker and, in mode "false", waits for it.
  // `window` receives the worker's messages in windowed mode (null: none).
  void StartUpdate(MessageTarget* window);
  void WorkerMain();

  // True once the worker no longer touches the engine (its final message is
  // on its way or handled).
  bool EngineReleased() const { return engineReleased_; }
  bool WorkerStarted() const { return workerStarted_; }
  // Frees the engine, whose teardown removes a working folder left without data.
  void ReleaseEngine();
  // Waits for a worker that has released the engine.
  void JoinWorker();
  // Ends the process at once while the run may go on, its summary logged
  // with `why` in place of a status.
  [[noreturn]] void EndProcessNow(const wchar_t* why);

  UpdateStatus finalStatus() const { return finalStatus_; }
  const std::wstring& installFolder() const { return installFolder_; }
  CRunProgress& progress() { return progress_; }
  const CRunProgress& progress() const { return progress_; }
  void SetTiming(const Timing& timing) { timing_ = timing; }
  void SetPrompts(Prompts prompts) { prompts_ = std::move(prompts); }

 private:
  bool Windowed() const { return mode_ == L"true"; }
  // Asks to close a running client and ends it; false when one still runs.
  bool CloseClient();
  // Logs the summary, then tells the window the outcome.
  void Finish(UpdateStatus status);
  // Everything the summary holds but the outcome; while the worker may still
  // run it reads only what the engine keeps for that.
  RunSummary Summary(bool workerDone) const;
  // The summary of a run that has no outcome, for the reason `why`.
  void LogCutOff(const wchar_t* why) const;

  const std::wstring source_;
  const std::wstring second_;
  const std::wstring baseFolder_;
  const std::wstring mode_;
  const std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
  // Where the driver is before the engine takes over, for a failure there.
  const wchar_t* driverPhase_ = L"start";
  std::wstring installFolder_;
  Timing timing_;
  Prompts prompts_;
  CRunProgress progress_;
  MessageTarget* target_ = nullptr;  // null in the silent modes
  std::unique_ptr<CUpdateEngine> engine_;
  std::thread worker_;
  bool workerStarted_ = false;
  std::atomic<bool> engineReleased_{false};
  std::atomic<UpdateStatus> finalStatus_{UPDATE_ERR_MANIFEST};
};
