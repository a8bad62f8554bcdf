#pragma once

#include <cstdint>

void ShowAdapterConnection(uint8_t connected);
