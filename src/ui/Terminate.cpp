/*
 * Records the request; tells Qt only once the message loop runs.
 */
#include "ui/Terminate.h"

#include <QCoreApplication>

namespace sorano {

void TerminateRequest::Request() {
  Requested_ = true;
  if (LoopRunning_) QCoreApplication::exit(0);
}

}  // namespace sorano
