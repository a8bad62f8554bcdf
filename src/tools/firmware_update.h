#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

// Told the gauge's progress (0 to 100) as a transfer goes on.
using FirmwareProgress = std::function<void(int percent)>;

// The full adapter's protocol: 61,440-byte blocks, then the last part with the image sum. True when
// every command was taken.
bool FlashAdapterImage(const QByteArray& image, const FirmwareProgress& progress);
// The Lite adapter's boot-code protocol: polls until the boot code answers, 512-byte blocks, then the
// final command whose reply sum must equal the image sum.
bool FlashAdapterImageViaBoot(const QByteArray& image, const FirmwareProgress& progress);

// Reads the image file, checks it for the connected adapter's kind and transfers it. After a full
// transfer the adapter is looked for again on the drives; the result says whether it was found.
bool UpdateAdapterFirmware(const QString& path, const FirmwareProgress& progress);

// The full adapter keeps its stand-alone setting table in flash: bytes 2 to 255 are cleared before an
// update. Nothing is written back when the read failed.
void ClearAdapterSetTable();
