#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QStringList>

// An e-commerce model document of the site: a document element `tables` whose first five
// attributes are read by position (module name, table-definition stamp, library version,
// library file name, library class), further attributes by name (`model`), and children
// that describe the module's tables. Attribute order is kept as the document writes it,
// which a DOM does not promise, so the positions are read when the text is loaded.
class ModelDocument {
  public:
    // Replaces the document by `xml`. False, and an empty document, when the text is no
    // well-formed XML; `error` then says why.
    bool setContent(const QByteArray& xml, QString* error = nullptr);
    void clear();

    bool isEmpty() const { return dom_.isNull(); }
    const QDomDocument& dom() const { return dom_; }
    const QByteArray& text() const { return text_; }

    // The document element is `tables` (what a model read selects as "/tables").
    bool rootIsTables() const;
    // The first element named `tables` in document order exists.
    bool hasTables() const { return hasTables_; }
    // That element's attribute values, in document order.
    const QStringList& tablesAttributes() const { return tablesAttributes_; }
    // That element's attribute by name ("" when missing).
    QString tablesAttribute(const QString& name) const;

  private:
    QDomDocument dom_;
    QByteArray text_;
    bool hasTables_ = false;
    QStringList tablesAttributes_;
};
