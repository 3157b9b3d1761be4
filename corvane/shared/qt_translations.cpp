/*
 * Keeps at most one Qt translator installed: a call drops the previous one before it decides
 * whether to load another.
 */
#include "corvane/shared/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

void LoadQtTranslations(const QString& language) {
    static std::unique_ptr<QTranslator> translator;
    if (translator) {
        // The application holds only a bare pointer, so it must let go before the object is
        // deleted.
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
    if (language.toLower() != QStringLiteral("italian") ||
        QCoreApplication::instance() == nullptr) {
        return;
    }
    // "qt" is the catalogue of Qt's modules (qtbase and the others installed beside it).
    auto loaded = std::make_unique<QTranslator>();
    // Italian resolves to a file name such as qt_it.qm.
    if (loaded->load(QLocale(QLocale::Italian), QStringLiteral("qt"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(loaded.get());
        // Static ownership keeps the installed translator alive after the return.
        translator = std::move(loaded);
    }
}
