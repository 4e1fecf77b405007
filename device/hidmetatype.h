#pragma once
// Lets hidapi's opaque handle travel through queued signals (by value: the pointer).

#include <QMetaType>

#include <hidapi.h>

Q_DECLARE_OPAQUE_POINTER(hid_device *)
Q_DECLARE_METATYPE(hid_device *)
