// The stream handed out by both downloads: a reference-counted IStream over the bytes
// received so far. Bytes are read once, in order; when none are left, Read answers with
// the transfer's state: E_PENDING while it goes on, S_FALSE once it ended, or the failure.
// A read of 0 bytes answers S_OK.
#pragma once

#include <QByteArray>

#include "ole32/com.h"

class ByteStream final : public IStream {
 public:
  // A new stream with one reference, held by the caller.
  static ByteStream* Create();

  void Append(const QByteArray& bytes);
  // Marks the end of the data: S_FALSE for a complete transfer, or a failure code.
  void End(HRESULT result);
  // Drops the bytes already read, so that a long transfer does not keep them.
  void DropConsumed();
  // Bytes received and not read yet.
  qsizetype Unread() const { return bytes.size() - readPosition; }
  ULONG References() const { return references; }

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Read(void* buffer, ULONG size, ULONG* read) override;
  HRESULT Write(const void* buffer, ULONG size, ULONG* written) override;

 private:
  ByteStream() = default;
  ~ByteStream() = default;

  ULONG references = 1;
  QByteArray bytes;
  qsizetype readPosition = 0;
  HRESULT endResult = E_PENDING;
};
