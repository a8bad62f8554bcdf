#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

// An error that ends the operation at hand (a text that is no number, an INI file that cannot be read
// or written). It is caught at that operation's edge, logged and shown there, and never reaches the
// event loop.
class OperationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the operation; an OperationError that ends it is logged and shown as an error box. Returns
// whether the operation completed.
bool RunAtEdge(const std::function<void()>& operation);
