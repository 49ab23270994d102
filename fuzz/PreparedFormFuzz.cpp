// The prepared form of the postal database from any bytes (as its payload behind a header that
// vouches for it, or whole when they begin as a prepared form does), beside a small KEN_ALL.CSV:
// never a crash; a form that loads saves again to bytes that load and save the same; and an
// engine always builds, from the form or else from the file, and answers.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/RecordingMessageBox.h"
#include "postal/CheckProgram.h"
#include "postal/PreparedBytes.h"
#include "postal/PreparedDatabase.h"
#include "stringlist/ContentHash.h"
#include "stringlist/Cp932.h"
#include "stringlist/FileIo.h"

using namespace sorano;

namespace {

constexpr std::string_view Magic = "SORANOPF";

// A data folder of this process's own, in memory where /dev/shm serves, made once and removed
// at exit; a plain array, so that it outlives every handler that runs at exit.
char FolderName[64];

std::string InFolder(const char* name) { return std::string(FolderName) + "/" + name; }

void RemoveFolder() {
  for (const char* name : {"KEN_ALL.CSV", "KEN_ALL.prepared", "again.prepared", "twice.prepared"}) {
    ::unlink(InFolder(name).c_str());
  }
  ::rmdir(FolderName);
}

// The folder's KEN_ALL.CSV: a few records of two prefectures.
const std::string& Csv() {
  static const std::string path = [] {
    std::strcpy(FolderName, "/dev/shm/sorano-fuzz-XXXXXX");
    if (::mkdtemp(FolderName) == nullptr) {
      std::strcpy(FolderName, "/tmp/sorano-fuzz-XXXXXX");
      if (::mkdtemp(FolderName) == nullptr) std::abort();
    }
    // What the programs refuse to read, others being able to write it, is never made here.
    ::umask(077);
    std::atexit(RemoveFolder);
    std::string text;
    for (const char* line :
         {"13101,\"100  \",\"1000001\",\"ﾄｳｷｮｳﾄ\",\"ﾁﾖﾀﾞｸ\",\"ﾁﾖﾀﾞ\",\"東京都\","
          "\"千代田区\",\"千代田\",0,0,0,0,0,0",
          "13101,\"100  \",\"1000005\",\"ﾄｳｷｮｳﾄ\",\"ﾁﾖﾀﾞｸ\",\"ﾏﾙﾉｳﾁ\",\"東京都\","
          "\"千代田区\",\"丸の内（次のビルを除く）\",0,0,0,0,0,0",
          "01101,\"060  \",\"0600042\",\"ﾎｯｶｲﾄﾞｳ\",\"ｻｯﾎﾟﾛｼﾁｭｳｵｳｸ\",\"ｵｵﾄﾞｵﾘﾆｼ\","
          "\"北海道\",\"札幌市中央区\",\"以下に掲載がない場合\",0,0,0,0,0,0"}) {
      text += FromUtf8(line) + "\r\n";
    }
    const std::string csv = InFolder("KEN_ALL.CSV");
    WriteWholeFile(csv, text);
    return csv;
  }();
  return path;
}

// `payload` behind the header that SavePreparedDatabase writes, vouching for it and for the
// folder's KEN_ALL.CSV.
std::string Vouched(std::string_view payload) {
  const std::string source = ReadWholeFile(Csv());
  std::string file;
  ByteWriter w(file);
  w.Raw(Magic.data(), Magic.size());
  // The version this build reads, and the zeros after it.
  w.U32(3);
  w.U32(0);
  w.U64(payload.size());
  w.U64(ContentHash(payload));
  for (const std::uint64_t identity :
       {std::uint64_t{0}, std::uint64_t{0}, std::uint64_t{source.size()}, std::uint64_t{0},
        std::uint64_t{0}}) {
    w.U64(identity);
  }
  w.U64(ContentHash(source));
  w.Raw(payload.data(), payload.size());
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string csv = Csv();
  const std::string prepared = PreparedPathFor(csv);
  WriteWholeFile(prepared, input.starts_with(Magic) ? std::string(input) : Vouched(input));

  if (const auto db = LoadPreparedDatabase(prepared, csv)) {
    const FileIdentity source = *IdentifyFile(csv);
    const std::uint64_t hash = ContentHash(ReadWholeFile(csv));
    const std::string again = InFolder("again.prepared"), twice = InFolder("twice.prepared");
    SavePreparedDatabase(again, *db, source, hash);
    const auto reloaded = LoadPreparedDatabase(again, csv);
    FUZZ_CHECK(reloaded.has_value(), "a form saved from one that loads loads");
    FUZZ_CHECK(reloaded->Records.Count() == db->Records.Count() &&
                   reloaded->Entries.size() == db->Entries.size() &&
                   reloaded->FileOrder == db->FileOrder && reloaded->NoListing == db->NoListing,
               "with the same tables");
    SavePreparedDatabase(twice, *reloaded, source, hash);
    FUZZ_CHECK(ReadWholeFile(again) == ReadWholeFile(twice), "and saves the same again");
  }

  RecordingMessageBox messages;
  CheckProgramOptions options;
  options.InMemory = true;
  options.FixedMatchMode = MatchMode::MatchAll;
  options.KenAllPath = csv;
  CheckProgram engine("/nonexistent", {&messages, {}, {}}, options);
  FUZZ_CHECK(!engine.BuildFailed(), "the file stands behind any form");
  for (const char* code : {"1000001", "1000005", "0600042", "9999999"}) {
    (void)engine.DiagnoseAddress(
        {code, input.size() > 64 ? std::string(input.substr(0, 64)) : std::string(input), "", "",
         ""},
        nullptr);
  }
  if (!engine.FromPrepared()) {
    FUZZ_CHECK(
        engine.ConvertPostalCode("1000001", nullptr).find(FromUtf8("千代田")) != std::string::npos,
        "the file's own answer where the form does not serve");
  }
  return 0;
}
