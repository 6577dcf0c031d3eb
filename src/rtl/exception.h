// Base error class of the program and the I/O error class of its file routines.
// Portable: used by the codec and the tools as well as by the Windows program.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// An error with a message and the code address where it was raised; the top-level
// report shows the class name, the address and the message.
class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    // Lines that follow the message in the report (the file concerned, say); empty for none.
    const std::string& Detail() const noexcept { return detail_; }
    virtual const char* ClassName() const noexcept { return "Exception"; }
    // Address of the code that constructed the error (a stable address of the failing operation).
    const void* Address() const noexcept { return address_; }

protected:
    // For derived classes: their own (non-inlined) constructors pass their return address.
    Exception(std::string message, const void* address);
    void SetDetail(std::string detail) { detail_ = std::move(detail); }

private:
    std::string message_;
    std::string detail_;
    const void* address_;
};

// A failed file operation. Code is the operating system's error code, or IoReadBeyondEnd
// for a short block read and IoDiskFull for a short block write; the system's two disk-full
// codes (112, 39) become IoDiskFull, so a full disk reads alike wherever it is met.
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    EInOutError(int code, std::string message);
    // A failure on the file Path, said as a user can act on it (see FileErrorText).
    EInOutError(int code, const std::string& path, const void* address);
    int ErrorCode() const noexcept { return code_; }
    const char* ClassName() const noexcept override { return "EInOutError"; }

    static std::string MessageFor(int code);

private:
    int code_;
};

// Error codes that the file routines raise themselves (the run-time's own numbers, which the
// report shows and the tests read).
constexpr int IoReadBeyondEnd = 100;
constexpr int IoDiskFull = 101;
constexpr int IoFileNotOpen = 103;  // an operation on a file that is not open

// The code an error is reported with: the system's "disk full" codes ERROR_DISK_FULL (112)
// and ERROR_HANDLE_DISK_FULL (39) become IoDiskFull; every other code stays.
int ReportedIoCode(int systemCode) noexcept;

// The report's lines for a failure with Code on the file Path. Codes with a fixed text keep it
// as the message and give the path as the detail line; the everyday system codes (in use,
// invalid name, path too long, ...) are said in a sentence that names the file.
struct TFileErrorText {
    std::string Message;
    std::string Detail;
};
TFileErrorText FileErrorText(int code, const std::string& path);
