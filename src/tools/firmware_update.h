#pragma once

#include "base/status.h"
#include "base/step_words.h"
#include "tools/firmware_image.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Told the gauge's progress (0 to 100) as a transfer goes on.
using FirmwareProgress = std::function<void(int percent)>;

// The full adapter's protocol: 61,440-byte blocks, then the last part with the image sum. True when
// every command was taken.
bool FlashAdapterImage(const QByteArray& image, const FirmwareProgress& progress);
// The Lite adapter's boot-code protocol: polls until the boot code answers, 512-byte blocks, then the
// final command whose reply sum must equal the image sum. An adapter already in its boot code is not
// asked to jump.
bool FlashAdapterImageViaBoot(const QByteArray& image, bool inBootCode, const FirmwareProgress& progress);

// The connected adapter an update is for.
struct FirmwareTarget {
    uint8_t adapterKind = 0; // 0 full, 1 Lite
    bool inBootCode = false; // the Lite adapter answers as its boot code already
};

// An image file read once: the Flash Tool page shows and checks these bytes and Update sends exactly
// them, so a file changed or removed since changes nothing.
struct FirmwareImageFile {
    bool read = false; // the file was opened and read
    QByteArray bytes;
    QString date; // the file's time when it was read
};
// The one read of an image file: a regular file of at most the largest accepted image size, so that a
// larger one is refused by its size before it is read.
FirmwareImageFile ReadFirmwareImageFile(const QString& path);

// How an update ended. An image the adapter took stays in whatever fails after it, so the user must be
// told it went in rather than be sent to flash again.
enum class FirmwareOutcome {
    NotFlashed,      // refused, or a command failed before the adapter took the whole image
    FlashedNotFound, // the adapter took the image, then was not found again on the drives
    Flashed,         // the adapter took the image (and the full one was found again)
};

// Checks the image bytes for the connected adapter's kind and transfers them. After a full transfer the
// adapter is looked for again on the drives. The Lite adapter reboots into its application by itself
// after its final command, and the plug handlers look for it while the caller waits for that.
FirmwareOutcome UpdateAdapterFirmware(const QByteArray& image, const FirmwareTarget& target,
                                      const FirmwareProgress& progress);
// The same on an image file, read once.
FirmwareOutcome UpdateAdapterFirmware(const QString& path, const FirmwareTarget& target,
                                      const FirmwareProgress& progress);

// What clearing the adapter's setting table came to: cleared (or no table to clear), or the step that
// failed.
struct SetTableClear {
    std::optional<FailedStep> failedStep;
    bool Cleared() const { return !failedStep; }
};
// The full adapter keeps its stand-alone setting table in flash: bytes 2 to 255 are cleared before an
// update. Nothing is written back when the read failed; any other adapter kind is left alone.
SetTableClear ClearAdapterSetTable(uint8_t adapterKind);
