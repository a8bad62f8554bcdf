#pragma once

#include "base/status.h"

#include <QString>
#include <QStringList>

#include <cstdint>

constexpr uint32_t kFullAdapterMinimumVersion = 0xB00D;
constexpr uint32_t kLiteAdapterMinimumVersion = 0xC001;
constexpr int kMaxAdapterCandidates = 23;

// The drive candidates in scan order: the emulator first when KESTRUM_ADAPTER asks for it and an
// opener is registered, then the sgN nodes in number order; at most 23 in all.
QStringList AdapterCandidates();
// Opens each candidate in turn and keeps the first adapter that identifies; Failed when none does.
Success ScanAdapterDrives();
// Whether an adapter is open now; the plug handlers may open or drop it while messages are pumped.
bool AdapterOpen();
// Drops the open adapter's handle, which is stale once the adapter re-enumerates.
void ForgetAdapter();
// The adapter went away or another arrived during the running device operation (one that does not expect
// it to re-enumerate): nothing the operation saw since holds for the chip now in the socket.
bool AdapterChangedInOperation();
// Reads the INQUIRY data of the open adapter: kind, boot code, version and info text. Done: accepted.
Success IdentifyAdapter();
