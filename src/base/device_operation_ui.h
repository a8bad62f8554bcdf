#pragma once

// While a device operation runs, the controls that could start another command are disabled: the main
// window's pages and every other window, but the popups that show the operation and the boxes it asks
// in. Each gets its former state back when the last operation ends, on every way out. Connected while
// the forms exist.
void ConnectDeviceOperationLock();
void DisconnectDeviceOperationLock();

// Sets a control's state as the program's own state asks (the adapter found or lost). While the lock
// holds, an enabled state is kept for the operation's end and a disabled one holds now and afterwards.
class QWidget;
void SetEnabledOutsideOperation(QWidget* widget, bool enabled);
