#pragma once

#include "device/link_signature.h"
#include "device/quadrel_transport.h"

#include <array>
#include <cstdint>

constexpr uint32_t kFullSettingImageAddress = 0x0007F000;
constexpr uint32_t kLiteSettingImageAddress = 0x0800FC00;
constexpr uint32_t kFullSettingImageSize = 4096;
constexpr uint32_t kLiteSettingImageSize = 512;
constexpr uint32_t kChipBufferSize = 256;

constexpr uint8_t kAccessRead = 4;
constexpr uint8_t kAccessWrite = 5;

// Command blocks, byte by byte as the adapter takes them.
Cdb InquiryBlock();
Cdb LinkOpenBlock();
// F7 register access: width 1 or 2, write or read.
Cdb RegisterBlock(uint32_t address, uint8_t width, bool write);
// F7 04/05 07: adapter memory at a 32-bit address (the setting image uses all four bytes).
Cdb AdapterMemoryBlock(uint8_t operation, uint32_t address, uint16_t length);
Cdb SettingImageBlock(uint8_t operation, uint8_t adapterKind);
Cdb ChipBufferBlock(bool write, uint16_t address, uint16_t length);
Cdb SetMotorIdBlock(uint8_t id);
Cdb ReadChipOtpBlock(uint8_t count);
Cdb TesterSocketStepBlock(uint8_t step); // F8 0A 01, F8 0A 02
Cdb TesterSocketMaskBlock(uint8_t mask1, uint8_t mask2);
Cdb TesterSocketOutputBlock(uint8_t output, uint8_t value);
Cdb InterfaceModeBlock(uint8_t code1, uint8_t code2);
Cdb PwmOutputBlock(uint16_t value);
Cdb SpeedCountBlock();
// F8 0F 00 sub: the tester-board family.
Cdb TesterBoardBlock(uint8_t sub, uint8_t b4 = 0, uint8_t b5 = 0, uint8_t b6 = 0, uint8_t b9 = 0,
                     uint8_t b10 = 0);
Cdb FullFirmwareBlock(bool first);
Cdb FullFirmwareLastBlock(uint8_t kilobytes, uint16_t sum);
Cdb LitePollBlock();
Cdb LiteFirmwareBlock(uint8_t number);
Cdb LiteFinalBlock(uint8_t number, uint16_t sum);

// The small operations several subsystems share.
ScsiStatus InitAdapterLink();
// operation 4 read, 5 write; the image is 4096 bytes, 512 on the Lite adapter.
Success AccessAdapterSettingImage(uint8_t operation, uint8_t* image);
ScsiStatus SetMotorId(uint8_t id);
Success WriteAdapterMemory(uint16_t address, const uint8_t* bytes, uint16_t count);
// Even operation reads, odd writes; a write is mirrored into the AP buffer grid.
Success AccessChipBuffer(uint8_t operation, uint16_t address, uint8_t* buffer, uint16_t length);
Success ReadChipOtp(uint8_t* buffer, uint8_t count);
