#pragma once

#include <QString>
#include <exception>
#include <string>
#include <utility>

// The error that operations of Corvane raise to their callers: a number, the unit and
// operation it comes from ("Specifiche: Crea", "Supporto: Remote_Dir") and a description,
// usually translated. Callers that trap it show or log all three.

// 0x80040001: the number every raised error carries unless the operation names another.
constexpr long kDefaultErrorNumber = -2147221503;

struct CorvaneError : std::exception {
    long number = kDefaultErrorNumber;
    QString source;
    QString description;

    CorvaneError() = default;
    CorvaneError(long number_, QString source_, QString description_)
        : number(number_), source(std::move(source_)), description(std::move(description_)) {}
    CorvaneError(QString source_, QString description_)
        : CorvaneError(kDefaultErrorNumber, std::move(source_), std::move(description_)) {}

    // The description, as the fields hold it when asked (callers may fill them after
    // construction).
    const char* what() const noexcept override {
        try {
            what_ = description.toStdString();
        } catch (...) {
            return "CorvaneError";
        }
        return what_.c_str();
    }

  private:
    mutable std::string what_;
};
