#include "rtl/exception.h"
#include "rtl/number_text.h"

#include <utility>

// Not inlined, so the return address is inside the function that raised the error.
__attribute__((noinline)) Exception::Exception(std::string message)
    : message_(std::move(message)), address_(__builtin_return_address(0)) {}

Exception::Exception(std::string message, const void* address) : message_(std::move(message)), address_(address) {}

__attribute__((noinline)) EInOutError::EInOutError(int code)
    : Exception(MessageFor(ReportedIoCode(code)), __builtin_return_address(0)), code_(ReportedIoCode(code)) {}

__attribute__((noinline)) EInOutError::EInOutError(int code, std::string message)
    : Exception(std::move(message), __builtin_return_address(0)), code_(ReportedIoCode(code)) {}

EInOutError::EInOutError(int code, const std::string& path, const void* address)
    : Exception(FileErrorText(code, path).Message, address), code_(ReportedIoCode(code)) {
    SetDetail(FileErrorText(code, path).Detail);
}

int ReportedIoCode(int systemCode) noexcept {
    // ERROR_DISK_FULL and ERROR_HANDLE_DISK_FULL (this file is portable, so without their
    // header): a write that failed outright on a full drive means what a short write means.
    constexpr int SystemDiskFull = 112, SystemHandleDiskFull = 39;
    return systemCode == SystemDiskFull || systemCode == SystemHandleDiskFull ? IoDiskFull : systemCode;
}

TFileErrorText FileErrorText(int code, const std::string& path) {
    code = ReportedIoCode(code);
    switch (code) {
    case 32:  // ERROR_SHARING_VIOLATION
    case 33:  // ERROR_LOCK_VIOLATION
        return {path + " is in use by another program. Close it and run Setup again.", ""};
    case 19:  // ERROR_WRITE_PROTECT
        return {"The disk that holds " + path + " is write-protected. Remove the protection and run Setup again.", ""};
    case 21:  // ERROR_NOT_READY
        return {"The drive that holds " + path + " is not ready.", ""};
    case 23:    // ERROR_CRC
    case 1117:  // ERROR_IO_DEVICE
        return {"The disk that holds " + path + " cannot be read or written; it may be damaged.", ""};
    case 123:  // ERROR_INVALID_NAME
        return {path + " is not a valid name for a file. Choose another destination folder and run Setup again.", ""};
    case 206:  // ERROR_FILENAME_EXCED_RANGE
        return {"The path " + path + " is too long. Choose a shorter destination folder and run Setup again.", ""};
    default:
        // The fixed texts ("File access denied", "Disk full", "I/O error 1234", ...) stay as
        // they are; the file follows on a line of its own.
        return {EInOutError::MessageFor(code), path};
    }
}

std::string EInOutError::MessageFor(int code) {
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case IoReadBeyondEnd:
        return "Read beyond end of file";
    case IoDiskFull:
        return "Disk full";
    case 106:
        return "Invalid numeric input";
    default:
        return "I/O error " + std::to_string(code);
    }
}
