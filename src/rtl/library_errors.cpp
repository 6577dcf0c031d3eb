// The C++ library's error raisers (std::__throw_length_error and its kin), defined here for the
// setup programs, which link the library statically. The library's own versions sit in one
// object with std::logic_error and std::runtime_error, whose strings drag the old copy-on-write
// string class, its locale support and a random-number device into the executable: about a
// quarter of the setup program, for errors it never expects to meet.
//
// These raise the same errors in a lighter form: bad_alloc and bad_array_new_length stay what
// they are (the error report says "Out of memory" for both); the others, which only report a
// broken invariant, become an std::exception with the library's message. The report treats
// both kinds as before: the class "Exception" and the message. Code that wants to catch
// std::length_error, std::out_of_range and the like by name cannot do so in these programs, and
// a program with such code does not link this (src/rtl/CMakeLists.txt).
#include <cstdarg>
#include <cstddef>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

// The library's message, copied (some are formatted; all are short).
class ELibraryError : public std::exception {
public:
    explicit ELibraryError(const char* text) noexcept {
        size_t n = 0;
        for (; text && text[n] && n + 1 < sizeof text_; ++n) text_[n] = text[n];
        text_[n] = '\0';
    }
    const char* what() const noexcept override { return text_; }

    char text_[256];
};

// Appends Text to Out at Length, leaving room for the terminating zero.
void Append(char* out, size_t capacity, size_t& length, const char* text) {
    for (; *text && length + 1 < capacity; ++text) out[length++] = *text;
}

}  // namespace

namespace std {

void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_bad_cast() { throw std::bad_cast(); }
void __throw_bad_typeid() { throw std::bad_typeid(); }
void __throw_bad_exception() { throw std::bad_exception(); }

void __throw_logic_error(const char* text) { throw ELibraryError(text); }
void __throw_domain_error(const char* text) { throw ELibraryError(text); }
void __throw_invalid_argument(const char* text) { throw ELibraryError(text); }
void __throw_length_error(const char* text) { throw ELibraryError(text); }
void __throw_out_of_range(const char* text) { throw ELibraryError(text); }
void __throw_runtime_error(const char* text) { throw ELibraryError(text); }
void __throw_range_error(const char* text) { throw ELibraryError(text); }
void __throw_overflow_error(const char* text) { throw ELibraryError(text); }
void __throw_underflow_error(const char* text) { throw ELibraryError(text); }

// The library formats these messages with "%zu", "%s" and "%%" only (bounds in basic_string,
// vector::at, bitset and the like).
void __throw_out_of_range_fmt(const char* format, ...) {
    ELibraryError error(nullptr);
    size_t length = 0;
    va_list arguments;
    va_start(arguments, format);
    for (const char* p = format; *p && length + 1 < sizeof error.text_; ++p) {
        if (p[0] == '%' && p[1] == 'z' && p[2] == 'u') {
            size_t value = va_arg(arguments, size_t);
            char digits[24];
            char* d = digits + sizeof digits;
            *--d = '\0';
            do *--d = char('0' + value % 10);
            while ((value /= 10) != 0);
            Append(error.text_, sizeof error.text_, length, d);
            p += 2;
        } else if (p[0] == '%' && p[1] == 's') {
            const char* text = va_arg(arguments, const char*);
            Append(error.text_, sizeof error.text_, length, text ? text : "(null)");
            p += 1;
        } else if (p[0] == '%' && p[1] == '%') {
            error.text_[length++] = '%';
            p += 1;
        } else {
            error.text_[length++] = *p;
        }
    }
    va_end(arguments);
    error.text_[length] = '\0';
    throw error;
}

}  // namespace std
