#pragma once
// The message box of a program without windows: each box becomes one line on standard error.

#include <mutex>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace sorano {

// A MessageBoxService that writes each box as one line on standard error, so that a report
// from the postal engine reads as a sentence of sorano-check.
class ConsoleMessageBox : public MessageBoxService {
 public:
  // Writes an exception report as the lead sentence (see SetReportLead) and the report's own
  // message as a sentence, any other text whole, through PrintError; or keeps the line while held.
  // Answers Ok, or No to a question.
  MessageAnswer Show(const std::string& text, const std::string& caption, unsigned style,
                     WindowHandle owner) override;

  // Sets the sentence (UTF-8) that opens the line of every later exception report in place of
  // the report's kind name and ending. Empty (the start): the report's whole text is written.
  void SetReportLead(std::string lead) { Lead_ = std::move(lead); }

  // While held, lines are kept instead of written; Release writes the kept lines and ends the
  // hold, Discard drops them. Show may be called from several threads at once.
  void Hold() {
    const std::lock_guard<std::mutex> lock(Mutex_);
    Held_ = true;
  }
  void Release();
  void Discard();

 private:
  std::mutex Mutex_;  // guards Held_ and Kept_ against reports from two parts of a run
  std::string Lead_;
  bool Held_ = false;
  std::vector<std::string> Kept_;
};

// Returns `utf8` ending in "。", which is added when the text ends otherwise; empty stays empty.
std::string AsSentence(std::string utf8);

// Writes "sorano-check: " + `utf8` (line feeds turned into spaces) and a line feed to standard
// error: always exactly one line.
void PrintError(const std::string& utf8);

}  // namespace sorano
