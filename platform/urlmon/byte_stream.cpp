/*
 * Keeps the received bytes in one array, with a read position between those consumed and those
 * still unread. Append grows the back, Read copies from the position and advances it, and
 * DropConsumed cuts off the front and resets the position, which leaves the unread bytes as they
 * were. The result set by End shows only once nothing is unread.
 */
#include "byte_stream.h"

#include <algorithm>
#include <cassert>
#include <cstring>

ByteStream* ByteStream::Create() { return new ByteStream(); }

void ByteStream::Append(const QByteArray& more) { bytes.append(more); }

void ByteStream::End(HRESULT result) { endResult = result; }

void ByteStream::DropConsumed() {
  bytes.remove(0, readPosition);
  readPosition = 0;
}

HRESULT ByteStream::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IStream) {
    *object = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG ByteStream::AddRef() { return ++references; }

ULONG ByteStream::Release() {
  assert(references > 0);
  const ULONG left = --references;
  if (left == 0) delete this;
  return left;
}

HRESULT ByteStream::Read(void* buffer, ULONG size, ULONG* read) {
  if (read) *read = 0;
  if (!buffer && size > 0) return E_POINTER;
  // A read of nothing succeeds trivially, whatever the state of the transfer.
  if (size == 0) return S_OK;
  const qsizetype available = bytes.size() - readPosition;
  assert(available >= 0);
  if (available == 0) return endResult;
  // With 5,000 bytes unread, requests of 4,096 get 4,096 and then 904, both with S_OK; the next
  // gets endResult.
  const qsizetype count = std::min<qsizetype>(available, size);
  std::memcpy(buffer, bytes.constData() + readPosition, static_cast<size_t>(count));
  readPosition += count;
  if (read) *read = static_cast<ULONG>(count);
  return S_OK;
}

HRESULT ByteStream::Write(const void*, ULONG, ULONG* written) {
  if (written) *written = 0;
  return E_NOTIMPL;
}
