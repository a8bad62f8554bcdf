/*
 * Does the Burn and Compare work that needs no page controls: it picks the question for a blank
 * source, puts an image into the chip's register buffer, and loads the copies a comparison paints.
 * The copies meet in the grid, one column each, with data from row 1 on. A burn starts from a
 * ParameterImage, reads back what it wrote and returns a sum for the checksum edit. Both burns and
 * the comparison hold a DeviceOperation throughout, so that their reads and writes belong to one
 * adapter and chip. Outcomes carry texts, and showing them is left to the caller.
 */
#include "parameters/burn_compare.h"

#include "base/device_operation.h"
#include "base/message_texts.h"
#include "base/program_log.h"
#include "base/step_words.h"
#include "definitions/control_pools.h"
#include "definitions/element_records.h"
#include "device/ap_buffer.h"
#include "device/device_state.h"
#include "device/register_access.h"
#include "device/vendor_commands.h"
#include "parameters/chip_buffer_merge.h"
#include "parameters/ic_info.h"

#include <array>
#include <vector>

namespace {
// The message key depends on the source alone, the built-in text on the target as well.
struct BlankTexts {
    const char* keyFF;
    const char* key00;
    // Per target 1..4 (index target - 1): the all-0xFF and the all-0x00 text; null where the pair
    // cannot be chosen.
    std::array<const char*, 4> textFF;
    std::array<const char*, 4> text00;
};

// Any source other than the buffer, OTP and Quadrel codes gets the File texts, so the caller must
// check the range first. The tables are static, which keeps the returned reference valid.
const BlankTexts& BlankTextsOf(uint8_t source) {
    static const BlankTexts kFile{
        "btn_burn_all_file_data_0xff_still_burn",
        "btn_burn_all_file_data_0x00_still_burn",
        {nullptr, "All File Data Is 0xFF, Continue To Burn?", "All File Data Is 0xFF, Continue To Burn?",
         "All File Data Is 0xFF, Continue To Burn?"},
        {nullptr, "All File Data Is 0x00, Continue To Burn?", "All File Data Is 0x00, Continue To Burn?",
         "All File Data Is 0x00, Continue To Burn?"}};
    static const BlankTexts kBuffer{
        "btn_burn_all_buffer_data_0xff_still_burn",
        "btn_burn_all_buffer_data_0x00_still_burn",
        {"All Buffer Data Is Empty(0xFF), Continue To Burn?", nullptr,
         "All Buffer Data Is Empty(0xFF), Continue To Burn?", "All Buffer Data Is 0xFF, Continue To Burn?"},
        {"All Buffer Data Is 0x00, Continue To Burn?", nullptr,
         "All Buffer Data Is Empty(0x00), Continue To Burn?", "All Buffer Data Is 0x00, Continue To Burn?"}};
    static const BlankTexts kOtp{
        "btn_burn_all_otp_data_0xff_still_burn",
        "btn_burn_all_otp_data_0x00_still_burn",
        {"All OTP Data Is Empty(0xFF), Continue To Burn?", "All OTP Data Is Empty(0xFF), Continue To Burn?",
         nullptr, "All OTP Data Is Empty(0xFF), Continue To Burn?"},
        {"All OTP Data Is 0x00, Continue To Burn?", "All OTP Data Is Empty(0x00), Continue To Burn?", nullptr,
         "All OTP Data Is 0x00, Continue To Burn?"}};
    static const BlankTexts kQuadrel{
        "btn_burn_all_quadrel_data_0xff_still_burn",
        "btn_burn_all_quadrel_data_0x00_still_burn",
        {"All Quadrel Data Is 0xFF, Continue To Burn?", "All Quadrel Data Is 0xFF, Continue To Burn?",
         "All Quadrel Data Is 0xFF, Continue To Burn?", nullptr},
        {"All Quadrel Data Is 0x00, Continue To Burn?", "All Quadrel Data Is 0x00, Continue To Burn?",
         "All Quadrel Data Is 0x00, Continue To Burn?", nullptr}};
    switch (source) {
    case kTransferBuffer:
        return kBuffer;
    case kTransferOtp:
        return kOtp;
    case kTransferQuadrel:
        return kQuadrel;
    default:
        return kFile;
    }
}

QString ReadAfterWriteFailed() {
    return MessageText("btn_burn_register_read_after_write_ng", "Read After Write Register Fail!");
}

// The bytes a transfer puts into the chip's register buffer, by buffer index.
struct BufferByte {
    uint8_t index;
    uint8_t value;
};

// Only the low byte of a row's address counts: 0x1A5 becomes index 0xA5. Row order is kept, and
// two rows may yield the same index.
std::vector<BufferByte> BufferBytesOf(const ParameterImage& image) {
    std::vector<BufferByte> bytes;
    for (const ImageRow& row : image.rows) {
        if (row.value)
            bytes.push_back({static_cast<uint8_t>(row.address & 0xFF), *row.value});
    }
    return bytes;
}

// True once even when both sides name the same copy, so CompareCopies reads that copy a single
// time.
bool Involved(uint8_t code, uint8_t source, uint8_t target) {
    return source == code || target == code;
}

// A mixed column gives an empty text, which CompareCopies takes as leave for the next copy to
// supply its own.
QString ClassText(ColumnClass cls, const QString& allFF, const QString& all00) {
    if (cls == kColumnAllFF)
        return allFF;
    if (cls == kColumnAllZero)
        return all00;
    return QString();
}
} // namespace

// Both codes are checked before target - 1 serves as an index. Source 2 with target 3 and an
// all-0xFF column takes textFF[2] of the buffer texts; source 3 with target 3 meets a null and
// asks nothing.
QString BlankDataQuestion(uint8_t source, uint8_t target, ColumnClass cls) {
    if (cls == kColumnMixed || source < kTransferFile || source > kTransferQuadrel ||
        target < kTransferFile || target > kTransferQuadrel)
        return QString();
    const BlankTexts& texts = BlankTextsOf(source);
    const bool allFF = cls == kColumnAllFF;
    const char* builtIn = (allFF ? texts.textFF : texts.text00)[static_cast<size_t>(target - 1)];
    if (builtIn == nullptr)
        return QString();
    return MessageText(allFF ? texts.keyFF : texts.key00, builtIn);
}

// The merge happens in a callback between the helper's read and its write, so registers that no
// row covers go back with the values just read. The outcome starts as Failed and turns to Done
// only after the read-back has arrived.
BufferBurn BurnImageToChipBufferLite(const DeviceState& device, const ParameterImage& image) {
    // An adapter removed or arriving between the read and the write ends the burn: the merged block
    // would carry this chip's other registers into another.
    const DeviceOperation burning;
    BufferBurn burn;
    const std::vector<BufferByte> bytes = BufferBytesOf(image);
    int last = -1;
    for (const BufferByte& byte : bytes) {
        // The sum wraps at 16 bits: 0xFFF0 plus 0x20 gives 0x0010.
        burn.sum = static_cast<uint16_t>(burn.sum + byte.value);
        last = byte.index;
    }
    // Keeps the merged block beyond the callback, for the comparison with the read-back.
    std::array<uint8_t, kChipBufferSize> written{};
    bool merged = false;
    const Success wrote =
        ReadMergeWriteChipBuffer(device, [&](std::span<uint8_t, 256> block, OutsideWindowWrites&) {
            // Where two rows share an index, the later one wins.
            for (const BufferByte& byte : bytes)
                block[byte.index] = byte.value;
            std::copy(block.begin(), block.end(), written.begin());
            merged = true;
        });
    // The callback sets merged, so false here means that the read never delivered a block. The
    // helper's result alone would not tell this from a failed write, which has another text.
    if (!merged) {
        burn.message = WithWords(MessageText("btn_burn_read_buffer_ng", "Read Buffer NG!"),
                                 AfterPartText::BufferReadBeforeBurn);
        return burn;
    }
    if (!IsGood(wrote)) {
        burn.message = ReadAfterWriteFailed();
        return burn;
    }
    std::array<uint8_t, kChipBufferSize> readBack{};
    if (!IsGood(AccessChipBuffer(kAccessRead, 0, readBack.data(), kChipBufferSize))) {
        LogLine("Read Buffer NG!");
        burn.message = ReadAfterWriteFailed();
        return burn;
    }
    burn.result = Success::Done;
    // The loop goes on after a mismatch so that the log lists the others too. It compares the
    // whole merged block up to last, registers without a row included. An image without values
    // leaves last at -1 and nothing is compared.
    for (int i = 0; i <= last; ++i) {
        const auto index = static_cast<size_t>(i);
        if (written[index] == readBack[index])
            continue;
        LogLine(QString::asprintf("Different, Index=%d, Dump=%02Xh, ReadBack=%02Xh", i, written[index],
                                  readBack[index]));
        burn.result = Success::Failed;
        burn.message = ReadAfterWriteFailed();
    }
    return burn;
}

// Unlike the Lite burn, this one writes row by row, so a failure midway leaves the earlier rows
// written.
BufferBurn BurnImageToChipBufferFull(const ParameterImage& image, StringGridModel& grid) {
    // An adapter removed or arriving between two rows ends the burn: the later rows would go to another
    // adapter or chip.
    const DeviceOperation burning;
    struct RowWrite {
        int gridRow;
        REG_STRU spec;
        uint8_t value;
    };
    std::vector<RowWrite> writes;
    // Image row 0 is grid row 1. The grid row is noted before rows without a value drop out, so
    // read-backs still land beside their own registers. All specs are parsed before the first
    // register is written.
    for (size_t i = 0; i < image.rows.size(); ++i) {
        const ImageRow& row = image.rows[i];
        if (row.value)
            writes.push_back({static_cast<int>(i) + 1, ParseRegisterSpec(row.spec), *row.value});
    }
    BufferBurn burn;
    burn.result = Success::Done;
    // Keeps the first failure: once the result is Failed, later calls change nothing.
    const auto fail = [&burn](const QString& text) {
        if (IsGood(burn.result)) {
            burn.result = Success::Failed;
            burn.message = text;
        }
    };
    for (const RowWrite& write : writes) {
        const uint8_t value[2] = {write.value, 0};
        if (!IsGood(WriteRegister(write.spec, value))) {
            fail(WithWords(MessageText("btn_pwm_cbo_change", "Write Register Fail!"),
                           AfterPartText::RegisterWrite));
            // A row that fails here or at its read-back adds nothing to the sum, and its cell in
            // column 2 keeps the old text.
            continue;
        }
        uint8_t back[4] = {};
        if (!IsGood(ReadRegister(write.spec, back))) {
            fail(ReadAfterWriteFailed());
            continue;
        }
        // The sum is built from the values read back, as column 2 shows them. A 16-bit field
        // counts as one number: 0x0123 adds 0x0123, not 0x01 + 0x23 = 0x24.
        if (write.spec.width == 2) {
            const uint16_t shown = GetBitField16(write.spec, back);
            burn.sum = static_cast<uint16_t>(burn.sum + shown);
            grid.SetCell(kOtpColBuffer, write.gridRow, QString::asprintf("0x%04X", shown));
        } else {
            burn.sum = static_cast<uint16_t>(burn.sum + back[0]);
            grid.SetCell(kOtpColBuffer, write.gridRow, QString::asprintf("0x%02X", back[0]));
        }
    }
    return burn;
}

// With stopAtEmptyView, a blank at view row 5 means rows 1 to 4 are copied and the rest keep their
// text. Without it the blank is copied too and empties the cell.
void CopyViewIntoBufferColumn(StringGridModel& grid, const ApBufferGrid& view, bool stopAtEmptyView) {
    const int rows = ImageRowCount(grid);
    for (int row = 1; row <= rows; ++row) {
        const QString value = view.Cell(1, row);
        if (stopAtEmptyView && value.trimmed().isEmpty())
            return;
        grid.SetCell(kOtpColBuffer, row, value);
    }
}

// Compares texts, not numbers, so "0x0a" and "0x0A" differ. To walk through the mismatches, a
// caller passes the returned row + 1; a start past the last row gives -1.
int NextViewMismatch(const StringGridModel& grid, const ApBufferGrid& view, int fromRow) {
    for (int row = std::max(fromRow, 1); row < view.GridRowCount(); ++row) {
        const QString value = view.Cell(1, row);
        if (value.trimmed().isEmpty())
            return -1;
        if (value != grid.Cell(kOtpColBuffer, row))
            return row;
    }
    return -1;
}

// The load result is returned whether or not column 4 was replaced, so callers must judge by it
// and not by the grid.
CopyLoad LoadAdapterTableToGrid(const DeviceState& device, StringGridModel& grid) {
    const CopyRead read = ReadAdapterTableImage(device, ParameterImage::FromGridColumn(grid, 0));
    // A table that could not be read leaves the column as it was: zeros would pass for its data.
    if (read.replacesColumn)
        read.image.ToGridColumn(grid, kOtpColQuadrel);
    return read.load;
}

// compareType adds one distinct bit per copy: File 1, IC OTP 2, IC Buffer 4, Quadrel 8. File
// against IC OTP gives 3, IC Buffer against Quadrel 12.
CompareOutcome CompareCopies(const CopyReadLink& link, StringGridModel& grid, ApBufferGrid& view,
                             uint8_t source, uint8_t target) {
    // The copies are read one after the other: an adapter removed or arriving in between ends the
    // comparison, as the next copy would come from another adapter or chip.
    const DeviceOperation comparing;
    CompareOutcome outcome;
    bool noData = false;
    QString firstClass;
    // A failed read names no pair: the grid shows what is there, nothing painted as a difference.
    const auto readFailed = [&outcome](const QString& text) {
        // Copies loaded earlier have already added their bits and filled their columns, hence the
        // reset and the repaint. Their checksums stay in the outcome.
        outcome.compareType = 0;
        outcome.repaint = true;
        outcome.warning = text;
        return outcome;
    };
    if (Involved(kTransferFile, source, target)) {
        outcome.compareType = static_cast<uint8_t>(outcome.compareType + 1);
        // Row 1 stands for the whole column. An empty File column skips the device reads below, as
        // there is nothing to compare them with.
        if (grid.Cell(kOtpColFile, 1).isEmpty())
            noData = true;
        else
            firstClass = ClassText(ClassifyColumn(grid, kOtpColFile), "All File Data Is 0xFF.",
                                   "All File Data Is 0x00.");
    }
    if (Involved(kTransferBuffer, source, target) && !noData) {
        const CopyLoad load = ReadBufferToGrid(link, grid, view);
        if (!IsGood(load.result))
            return readFailed(load.message);
        outcome.bufferChecksum = load.checksum;
        // The first blank copy in reading order supplies the warning: with File all 0xFF and the
        // buffer all 0x00, only the File text is shown.
        if (firstClass.isEmpty())
            firstClass = ClassText(ClassifyColumn(grid, kOtpColBuffer), "All Buffer Data Is Empty(0xFF).",
                                   "All Buffer Data Is 0x00.");
        outcome.compareType = static_cast<uint8_t>(outcome.compareType + 4);
    }
    if (Involved(kTransferOtp, source, target) && !noData) {
        // The OTP read needs the bank selector's control, and a negative entry must not reach the
        // Combos index.
        const int entry = FindIcInfoEntry(Element("aOTPBank"));
        if (entry < 0) {
            outcome.warning = MessageText("btn_compare_ng_00", "Compare Operation! Read IC Info Idx NG.");
            return outcome;
        }
        const CopyLoad load =
            ReadOtpToGrid(link, grid, Pool(kPoolIcInformation).Combos[static_cast<size_t>(entry)]);
        if (!IsGood(load.result))
            return readFailed(load.message);
        outcome.otpChecksum = load.checksum;
        if (firstClass.isEmpty())
            firstClass = ClassText(ClassifyColumn(grid, kOtpColOtp),
                                   MessageText("btn_from_ic_otp_all_ff", "All OTP Data Is Empty(0xFF)."),
                                   MessageText("btn_from_ic_otp_all_00", "All OTP Data Is 0x00."));
        outcome.compareType = static_cast<uint8_t>(outcome.compareType + 2);
    }
    if (Involved(kTransferQuadrel, source, target) && !noData) {
        // The load below leaves the column alone when the table cannot be read, so old values
        // would otherwise remain on show after a failure.
        EmptyColumn(grid, kOtpColQuadrel);
        const CopyLoad load = LoadAdapterTableToGrid(link.device, grid);
        if (!IsGood(load.result))
            return readFailed(load.message);
        outcome.quadrelChecksum = load.checksum;
        if (firstClass.isEmpty())
            firstClass = ClassText(ClassifyColumn(grid, kOtpColQuadrel),
                                   MessageText("btn_compare_ng_01", "All Quadrel Data Is 0xFF."),
                                   MessageText("btn_compare_ng_02", "All Quadrel Data Is 0x00."));
        outcome.compareType = static_cast<uint8_t>(outcome.compareType + 8);
    }
    outcome.repaint = outcome.compareType != 0;
    // A blank copy only warns: compareType keeps the pair, so its differences are still painted.
    if (noData)
        outcome.warning = MessageText("btn_compare_ng_03", "No Data! Compare Items No Data.");
    else
        outcome.warning = firstClass;
    return outcome;
}
