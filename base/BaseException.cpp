/*
 * Builds the text of a nested failure by rethrowing the stored inner exception to learn its type.
 */
#include "base/BaseException.h"

#include <utility>

BaseException::BaseException(std::string message, std::exception_ptr inner)
    : message_(std::move(message)), inner_(std::move(inner)) {}

std::string BaseException::fullMessage() const {
    std::string out = message_;
    if (!inner_) return out;
    try {
        std::rethrow_exception(inner_);
    } catch (const BaseException& e) {
        // Recursion adds deeper causes: A around B around C gives "A (caused by: B (caused by:
        // C))".
        out += " (caused by: " + e.fullMessage() + ")";
    } catch (const std::exception& e) {
        out += std::string(" (caused by: ") + e.what() + ")";
    } catch (...) {
        out += " (caused by: an unknown failure)";
    }
    return out;
}
