#pragma once

#include <QList>
#include <QString>

// The tags of the contract letter the tag picker offers, in its groups and order, and the text a choice
// inserts: each chosen tag followed by one blank.
class CTagyZmluvy {
public:
    struct Tag {
        QString skupina; // the group box's caption (empty: none)
        QString popis;   // the check box's text
        QString tag;
    };
    static const QList<Tag> &tagy();
    // The text for the chosen entries (indexes into tagy(), any order).
    static QString vysledok(const QList<int> &zvolene);
};
