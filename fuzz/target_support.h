#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// What every target shares: one Qt application object for the whole run, and a fresh program state
// for each input so that one input never changes what the next one meets.
void FuzzStart(int* argc, char*** argv);
void FuzzFreshState();

// The input as text, byte for byte (each byte one character), as a reader of 8-bit files meets it.
QString FuzzLatin1(const uint8_t* data, size_t size);
// The input written to a file of the target's own, for readers that take a path; returns the path.
QString FuzzFile(const uint8_t* data, size_t size);
