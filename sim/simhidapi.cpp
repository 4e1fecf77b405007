// hidapi's C interface, answered by the simulated instrument instead of a USB device.
// Linked in place of libhidapi by the tests and the simulated build; the program's
// own code is the same as in the real build.

#include "sim/siminstrument.h"

#include <hidapi.h>

#include <cstdlib>

namespace sim {

// The one friend of SimInstrument: forwards each C call and marks it as running, so
// that calls from two threads at the same time are noticed.
struct HidApi {
    // Marks one hid_* call as running for exactly as long as the object lives. In `return
    // Call("x")->f();` the temporary lives to the end of the full expression, so enterCall runs
    // before the forwarded call and leaveCall only after its result has been taken, on every way
    // out.
    class Call
    {
    public:
        // ActiveCall holds the name as a bare pointer; the callers here pass string literals,
        // which live as long as the program.
        explicit Call(const char *function)
            : instrument(SimInstrument::instance())
        {
            instrument.enterCall(function);
        }
        ~Call() { instrument.leaveCall(); }
        // A copy would run leaveCall a second time for a single enterCall.
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;

        SimInstrument *operator->() const { return &instrument; }

    private:
        SimInstrument &instrument;
    };

    // hid_init and hid_exit are not device access: they are counted, not watched.
    static int init() { return SimInstrument::instance().hidInit(); }
    static int exit() { return SimInstrument::instance().hidExit(); }

    static hid_device *open(unsigned short vid, unsigned short pid, const wchar_t *serial)
    {
        // The null path marks this as an open by ids and serial; openPath passes a path with zero
        // ids instead.
        return Call("hid_open")->hidOpen(vid, pid, serial, nullptr);
    }
    static hid_device *openPath(const char *path)
    {
        // Passed on, a null path would reach hidOpen looking like an open by ids 0:0, so it ends
        // here, before the call is marked as running.
        if (!path)
            return nullptr;
        return Call("hid_open_path")->hidOpen(0, 0, nullptr, path);
    }
    static void close(hid_device *dev) { Call("hid_close")->hidClose(dev); }
    static int setNonblocking(hid_device *dev, int nonblock)
    {
        return Call("hid_set_nonblocking")->hidSetNonblocking(dev, nonblock);
    }
    static int write(hid_device *dev, const unsigned char *data, size_t length)
    {
        // The bytes go through unchanged, leading 00 included. A request therefore has its AB at
        // index 2 and the command code at index 6, while a reply, which carries no report-ID byte,
        // has its AB at index 1.
        return Call("hid_write")->hidWrite(dev, data, length);
    }
    static int readTimeout(hid_device *dev, unsigned char *data, size_t length, int ms)
    {
        // hidRead serves both read functions, so it is given the name as well as the guard.
        return Call("hid_read_timeout")->hidRead("hid_read_timeout", dev, data, length, ms);
    }
    static int read(hid_device *dev, unsigned char *data, size_t length)
    {
        // hid_read has no timeout argument; nullopt keeps it apart from every int that
        // hid_read_timeout can pass, 0 and -1 included.
        return Call("hid_read")->hidRead("hid_read", dev, data, length, std::nullopt);
    }
    static int unsupported(const char *function, hid_device *dev) { return Call(function)->hidUnsupported(function, dev); }
    // One forwarder for all the string functions: the pointer to member picks the string, for
    // example &hid_device_info::serial_number. As in hidapi, maxlen counts wchar_t elements, not
    // bytes.
    static int string(const char *function, hid_device *dev, wchar_t *hid_device_info::*field, wchar_t *out,
                      size_t maxlen)
    {
        return Call(function)->hidString(function, dev, field, out, maxlen);
    }
    static hid_device_info *deviceInfo(hid_device *dev) { return Call("hid_get_device_info")->hidDeviceInfo(dev); }
    static hid_device_info *enumerate(unsigned short vid, unsigned short pid)
    {
        return Call("hid_enumerate")->hidEnumerate(vid, pid);
    }
    static void freeEnumeration(hid_device_info *devs)
    {
        // A named object, unlike in the other forwarders, because the whole loop has to run inside
        // the marked call; a temporary would end at its semicolon. A null list skips the loop.
        Call call("hid_free_enumeration");
        while (devs) {
            // The link has to be read before the node holding it is deleted.
            hid_device_info *next = devs->next;
            // The path is released with free and the node with delete, so hidEnumerate has to
            // allocate them with malloc (or strdup) and new. Nothing else is released here, so the
            // node's wide strings must be owned elsewhere.
            std::free(devs->path);
            delete devs;
            devs = next;
        }
    }
    static const wchar_t *error(hid_device *dev) { return Call("hid_error")->hidError(dev); }
};

} // namespace sim

using sim::HidApi;

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void)
{
    return HidApi::init();
}

int HID_API_EXPORT HID_API_CALL hid_exit(void)
{
    return HidApi::exit();
}

struct hid_device_info HID_API_EXPORT *HID_API_CALL hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    return HidApi::enumerate(vendor_id, product_id);
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info *devs)
{
    HidApi::freeEnumeration(devs);
}

HID_API_EXPORT hid_device *HID_API_CALL hid_open(unsigned short vendor_id, unsigned short product_id,
                                                 const wchar_t *serial_number)
{
    return HidApi::open(vendor_id, product_id, serial_number);
}

HID_API_EXPORT hid_device *HID_API_CALL hid_open_path(const char *path)
{
    return HidApi::openPath(path);
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device *dev, const unsigned char *data, size_t length)
{
    return HidApi::write(dev, data, length);
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device *dev, unsigned char *data, size_t length, int milliseconds)
{
    return HidApi::readTimeout(dev, data, length, milliseconds);
}

int HID_API_EXPORT HID_API_CALL hid_read(hid_device *dev, unsigned char *data, size_t length)
{
    return HidApi::read(dev, data, length);
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device *dev, int nonblock)
{
    return HidApi::setNonblocking(dev, nonblock);
}

// The instrument has no feature reports and sends input reports only on request.
int HID_API_EXPORT HID_API_CALL hid_send_feature_report(hid_device *dev, const unsigned char *, size_t)
{
    // The buffer and its length are not passed on, so the answer cannot depend on them and the
    // buffer stays untouched.
    return HidApi::unsupported("hid_send_feature_report", dev);
}

int HID_API_EXPORT HID_API_CALL hid_get_feature_report(hid_device *dev, unsigned char *, size_t)
{
    return HidApi::unsupported("hid_get_feature_report", dev);
}

int HID_API_EXPORT HID_API_CALL hid_get_input_report(hid_device *dev, unsigned char *, size_t)
{
    return HidApi::unsupported("hid_get_input_report", dev);
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device *dev)
{
    HidApi::close(dev);
}

int HID_API_EXPORT_CALL hid_get_manufacturer_string(hid_device *dev, wchar_t *string, size_t maxlen)
{
    return HidApi::string("hid_get_manufacturer_string", dev, &hid_device_info::manufacturer_string, string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_product_string(hid_device *dev, wchar_t *string, size_t maxlen)
{
    return HidApi::string("hid_get_product_string", dev, &hid_device_info::product_string, string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_serial_number_string(hid_device *dev, wchar_t *string, size_t maxlen)
{
    return HidApi::string("hid_get_serial_number_string", dev, &hid_device_info::serial_number, string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_indexed_string(hid_device *dev, int, wchar_t *string, size_t maxlen)
{
    // The index is ignored and the null field stands for a string the instrument does not have, so
    // every index gets the same answer.
    return HidApi::string("hid_get_indexed_string", dev, nullptr, string, maxlen);
}

struct hid_device_info HID_API_EXPORT *HID_API_CALL hid_get_device_info(hid_device *dev)
{
    return HidApi::deviceInfo(dev);
}

HID_API_EXPORT const wchar_t *HID_API_CALL hid_error(hid_device *dev)
{
    return HidApi::error(dev);
}

HID_API_EXPORT const struct hid_api_version *HID_API_CALL hid_version(void)
{
    // The numbers are fixed at compile time from the hidapi.h in use. The object is static because
    // the caller receives its address and may keep it after the return.
    static const hid_api_version version = {HID_API_VERSION_MAJOR, HID_API_VERSION_MINOR, HID_API_VERSION_PATCH};
    return &version;
}

// The header's version, marked: the window's About box tells the simulated build by it.
HID_API_EXPORT const char *HID_API_CALL hid_version_str(void)
{
    // Adjacent literals are joined at compile time, so the result is a static string the caller
    // must not free. It never equals HID_API_VERSION_STR itself, only starts with it.
    return HID_API_VERSION_STR " (simulated instrument)";
}

} // extern "C"
