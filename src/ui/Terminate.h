#pragma once
// "Tell the application to terminate": remembered, so that a request made while the windows
// are still being created ends the program as soon as its message loop would start, and passed
// to Qt, which ends the running loops (nested modal ones included).

namespace sorano {

class TerminateRequest {
 public:
  // Marks the application as ending and, while the message loop runs, ends its event loops.
  void Request();
  // True once Request() has been called.
  bool Requested() const { return Requested_; }
  // Tells whether the application's message loop runs; only then is Qt told to end it, since
  // Qt would otherwise end every later loop the moment it starts.
  void SetLoopRunning(bool running) { LoopRunning_ = running; }

 private:
  bool Requested_ = false;
  bool LoopRunning_ = false;
};

}  // namespace sorano
