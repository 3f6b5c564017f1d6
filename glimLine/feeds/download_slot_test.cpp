// The slot's side of a download: what it does with each notification and each read result,
// with a scripted stream, and the bind-callback answers the URL library relies on.
#include "feeds/download_slot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {
// A stream that answers each Read from a script: a result and the bytes it hands out
// (never more than asked unless the script says so).
struct ScriptedStream final : IStream {
  struct Answer {
    HRESULT result;
    std::string bytes;
    // Hands out the whole answer whatever size was asked, to imitate a stream that breaks the Read
    // contract.
    bool ignoreAskedSize = false;
  };
  std::deque<Answer> script;
  // The size of each Read request in order, including those made when the script is empty.
  std::vector<ULONG> asked;
  int releases = 0;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  // Only counts: the stream is a local of the test and must not delete itself.
  ULONG Release() override { return ++releases, 1; }
  HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
    asked.push_back(size);
    // An exhausted script answers E_PENDING, which makes OnDataAvailable return instead of reading
    // on.
    if (script.empty()) return *read = 0, E_PENDING;
    Answer answer = script.front();
    script.pop_front();
    const ULONG count = answer.ignoreAskedSize ? static_cast<ULONG>(answer.bytes.size())
                                               : std::min<ULONG>(size, static_cast<ULONG>(answer.bytes.size()));
    std::memcpy(buffer, answer.bytes.data(), count);
    *read = count;
    return answer.result;
  }
};

// Delivers one notification with the stream as its medium. `size` is the total available so far,
// as the slot expects, and not the length of the new piece.
HRESULT Notify(DownloadSlot& slot, ScriptedStream& stream, DWORD flags, DWORD size) {
  FORMATETC format{};
  STGMEDIUM medium{};
  medium.tymed = TYMED_ISTREAM;
  medium.pstm = &stream;
  return slot.OnDataAvailable(flags, size, &format, &medium);
}
}  // namespace

TEST(DownloadSlot, AnswersTheBindCallbackQuestions) {
  DownloadSlot slot;
  // A recognizable value that shows a refused query leaves the caller's pointer untouched.
  void* object = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(slot.QueryInterface(IID_IStream, &object), E_NOINTERFACE);
  EXPECT_EQ(object, reinterpret_cast<void*>(0x1234));
  for (const IID& iid : {IID_IUnknown, IID_IBindStatusCallback}) {
    EXPECT_EQ(slot.QueryInterface(iid, &object), S_OK);
    EXPECT_EQ(object, static_cast<IBindStatusCallback*>(&slot));
  }
  // 0x80004001 is E_NOTIMPL as an unsigned number, returned in place of a reference count.
  EXPECT_EQ(slot.AddRef(), 0x80004001u);
  EXPECT_EQ(slot.Release(), 0x80004001u);
  EXPECT_EQ(slot.OnStopBinding(E_FAIL, nullptr), E_NOTIMPL);

  BINDINFO info;
  // Filling the structure with 0xAB makes visible which fields GetBindInfo writes and which it
  // leaves.
  std::memset(&info, 0xAB, sizeof info);
  DWORD flags = 0;
  EXPECT_EQ(slot.GetBindInfo(&flags, &info), S_OK);
  EXPECT_EQ(flags, 0xB3u);
  EXPECT_EQ(info.cbSize, 84u);
  EXPECT_EQ(info.szExtraInfo, nullptr);
  EXPECT_EQ(info.stgmedData.tymed, 0u);
  EXPECT_EQ(info.stgmedData.pstm, nullptr);
  EXPECT_EQ(info.grfBindInfoF, 0u);
  EXPECT_EQ(info.dwBindVerb, BINDVERB_GET);
  EXPECT_EQ(info.szCustomVerb, nullptr);
  EXPECT_EQ(info.dwCodePage, 0xABABABABu);  // the remaining fields are left alone
}

TEST(DownloadSlot, GathersChunksUntilTheLastDataNotification) {
  DownloadSlot slot;
  ResetSlot(slot);
  ScriptedStream stream;
  // The first read takes all 8 announced bytes; the loop then asks again and gets E_PENDING, which
  // keeps the slot in flight but still returns S_OK.
  stream.script = {{S_OK, "Last: 12"}, {E_PENDING, ""}};
  EXPECT_EQ(Notify(slot, stream, BSCF_FIRSTDATANOTIFICATION, 8), S_OK);
  EXPECT_EQ(slot.received, 8u);
  EXPECT_EQ(slot.complete, 0);
  EXPECT_EQ(slot.status, E_PENDING);

  // Nothing new in this notification: it waits for the next one instead of spinning.
  stream.script = {{S_OK, ""}};
  EXPECT_EQ(Notify(slot, stream, BSCF_INTERMEDIATEDATANOTIFICATION, 8), S_OK);
  // All 8 announced bytes were already received, so the slot asks for 0 more.
  EXPECT_EQ(stream.asked.back(), 0u);

  stream.script = {{S_OK, ".5 Chg:"}};
  // The total is now 15, so 7 bytes are asked for, exactly the length of ".5 Chg:".
  EXPECT_EQ(Notify(slot, stream, BSCF_LASTDATANOTIFICATION, 15), S_OK);
  EXPECT_EQ(slot.complete, 1);
  EXPECT_EQ(slot.status, S_OK);
  EXPECT_EQ(slot.received, 15u);
  EXPECT_STREQ(slot.buffer, "Last: 12.5 Chg:");
  EXPECT_EQ(stream.releases, 1);

  // Late notifications only release their stream.
  stream.script = {{S_OK, "more"}};
  EXPECT_EQ(Notify(slot, stream, BSCF_LASTDATANOTIFICATION, 19), S_OK);
  EXPECT_EQ(stream.releases, 2);
  // The scripted answer is still there, which proves that no Read was made.
  EXPECT_EQ(stream.script.size(), 1u);
  EXPECT_STREQ(slot.buffer, "Last: 12.5 Chg:");
}

// Each case is a single notification announcing 5 bytes. The last-data flag decides completion
// even when nothing usable was read: 8 bytes delivered for 5 asked are ignored, yet the slot
// completes with empty text. Without that flag, an empty answer ends the call after one read, and
// bytes that come with S_FALSE never reach the buffer.
TEST(DownloadSlot, ReadResultsAndMisbehavingStreams) {
  const struct {
    const char* name;
    std::deque<ScriptedStream::Answer> script;
    DWORD flags;
    HRESULT result;
    const char* text;
    std::uint32_t received;
    bool complete;
  } cases[] = {
      {"end of data inside a notification", {{S_FALSE, "abc"}}, BSCF_FIRSTDATANOTIFICATION, S_FALSE, "", 0, false},
      {"failed read", {{E_FAIL, ""}}, BSCF_FIRSTDATANOTIFICATION, E_FAIL, "", 0, false},
      {"chunk with a zero byte counts all bytes",
       {{S_OK, std::string("ab\0cd", 5)}},
       BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION,
       S_OK,
       "ab",
       5,
       true},
      {"more bytes than asked are ignored",
       {{S_OK, "abcdefgh", true}},
       BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION,
       S_OK,
       "",
       0,
       true},
      {"stream that always answers nothing", {{S_OK, ""}, {S_OK, ""}}, BSCF_FIRSTDATANOTIFICATION, S_OK, "", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadSlot slot;
    ResetSlot(slot);
    ScriptedStream stream;
    stream.script = c.script;
    EXPECT_EQ(Notify(slot, stream, c.flags, 5), c.result);
    EXPECT_STREQ(slot.buffer, c.text);
    EXPECT_EQ(slot.received, c.received);
    EXPECT_EQ(slot.complete, c.complete ? 1 : 0);
    EXPECT_EQ(slot.status, c.complete ? S_OK : E_PENDING);
  }
}

// The flags carry no last-data notification, so only the limit can complete the slot. The requests
// shrink from 10,240 by 1,024 at a time; the tenth asks for 1,024, of which 1,023 characters are
// kept, and two of the twelve scripted chunks stay unread.
TEST(DownloadSlot, KeepsAtMost10239CharactersOfALongPage) {
  DownloadSlot slot;
  ResetSlot(slot);
  ScriptedStream stream;
  const std::string kilobyte(1024, 'x');
  for (int i = 0; i < 12; ++i) stream.script.push_back({S_OK, kilobyte});
  EXPECT_EQ(Notify(slot, stream, BSCF_FIRSTDATANOTIFICATION, 50000), S_OK);
  EXPECT_EQ(slot.complete, 1);
  EXPECT_EQ(slot.received, DOWNLOAD_LIMIT);
  EXPECT_EQ(std::strlen(slot.buffer), 10239u);
  for (ULONG asked : stream.asked) EXPECT_LE(asked, DOWNLOAD_LIMIT);
  EXPECT_EQ(stream.asked.size(), 10u);  // the rest of the page is never read
}

TEST(DownloadSlot, FirstDataNotificationStartsTheBufferAgain) {
  DownloadSlot slot;
  ResetSlot(slot);
  // Planted after the reset, so that only the first-data flag can remove it; otherwise the result
  // would be "stalefresh".
  std::strcpy(slot.buffer, "stale");
  ScriptedStream stream;
  stream.script = {{S_OK, "fresh"}};
  EXPECT_EQ(Notify(slot, stream, BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION, 5), S_OK);
  EXPECT_STREQ(slot.buffer, "fresh");
}
