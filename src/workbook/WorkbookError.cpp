/*
 * Builds a WorkbookError, keeping its problem and storing its UTF-8 sentence in code page 932.
 */
#include "workbook/WorkbookError.h"

#include "stringlist/Cp932.h"

namespace sorano {

// The message is converted once, here, before Error receives it.
WorkbookError::WorkbookError(WorkbookProblem problem, const std::string& messageUtf8)
    : Error("EWorkbookError", FromUtf8(messageUtf8)), Problem_(problem) {}

}  // namespace sorano
