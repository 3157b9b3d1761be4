#pragma once

#include <QString>

#include "corvane/shared/translation.h"

// What the e-commerce windows share in building their controls.
namespace ecommerce_form {

// A control named as the form names it, so that tests and readers find it by that name.
template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The caption of a control of `form` in the current language ("1" is a single caption).
inline QString formCaption(const QString& form, const QString& key, const QString& italian) {
    return TranslateString(form, key, QStringLiteral("1"), italian);
}

}  // namespace ecommerce_form
