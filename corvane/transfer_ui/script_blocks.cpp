/*
 * Computes the text and selection that result from indenting, outdenting or inserting, on plain
 * values and without a widget. With a selection, both line operations extend the block back to the
 * start of its first line, change the tabs after its line breaks and put it back between the
 * untouched text on either side. Without one, they change just the caret's line.
 */
#include "corvane/transfer_ui/script_blocks.h"

namespace {

int lineStartOf(const QString& text, int position) {
    // At 0 the search below would start from -1, which Qt takes as the last character.
    if (position <= 0) {
        return 0;
    }
    // The search starts before the position, because a break at the position ends this line. In
    // "ab\ncd" position 4 finds the break at 2 and gives 3; no break gives -1 and so 0.
    return static_cast<int>(text.lastIndexOf(u'\n', position - 1)) + 1;
}

// The selection without a line break at its end, so that the next line is not touched.
ScriptSelection withoutTrailingBreak(ScriptSelection box) {
    if (box.length > 0 && box.text.at(box.start + box.length - 1) == u'\n') {
        --box.length;
    }
    return box;
}

}  // namespace

ScriptSelection IndentLines(const ScriptSelection& original) {
    if (original.length == 0) {
        ScriptSelection box = original;
        box.text.insert(lineStartOf(box.text, box.start), u'\t');
        ++box.start;
        return box;
    }
    const ScriptSelection box = withoutTrailingBreak(original);
    const int lineStart = lineStartOf(box.text, box.start);
    const int span = box.start + box.length - lineStart;
    QString block = box.text.mid(lineStart, span);
    const int breaks = static_cast<int>(block.count(u'\n'));
    block.replace(u'\n', QStringLiteral("\n\t"));
    block.prepend(u'\t');
    ScriptSelection result;
    result.text = box.text.left(lineStart) + block + box.text.mid(lineStart + span);
    result.start = lineStart;
    // One tab is added per break and one for the first line: "a\nb" has span 3 and one break, so
    // the result "\ta\n\tb" has length 5.
    result.length = span + breaks + 1;
    return result;
}

ScriptSelection OutdentLines(const ScriptSelection& original) {
    if (original.length == 0) {
        ScriptSelection box = original;
        const int lineStart = lineStartOf(box.text, box.start);
        if (lineStart < box.text.size() && box.text.at(lineStart) == u'\t') {
            box.text.remove(lineStart, 1);
            // A caret in front of the removed tab already stands at the line start and must not
            // slip into the previous line.
            if (box.start > lineStart) {
                --box.start;
            }
        }
        return box;
    }
    const ScriptSelection box = withoutTrailingBreak(original);
    const int lineStart = lineStartOf(box.text, box.start);
    const int span = std::max(box.start + box.length - lineStart, 0);
    QString block = box.text.mid(lineStart, span);
    int removed = 0;
    if (block.startsWith(u'\t')) {
        block.remove(0, 1);
        ++removed;
    }
    // The count has to be taken before the replacement removes what it counts.
    removed += static_cast<int>(block.count(QStringLiteral("\n\t")));
    block.replace(QStringLiteral("\n\t"), QStringLiteral("\n"));
    ScriptSelection result;
    result.text = box.text.left(lineStart) + block + box.text.mid(lineStart + span);
    result.start = lineStart;
    result.length = span - removed;
    return result;
}

ScriptSelection InsertAtCaret(const ScriptSelection& box, const QString& insert) {
    ScriptSelection result;
    result.text = box.text.left(box.start) + insert + box.text.mid(box.start + box.length);
    result.start = box.start + static_cast<int>(insert.size());
    return result;
}
