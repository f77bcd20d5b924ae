#pragma once

#include <QList>
#include <QString>

// The letter templates a new organisation ships with (tbEditedFormular): Qt rich text (HTML) for the
// letters, plain text for the payment-way texts of group 6.
class CDbShippedLetters {
public:
    struct Template {
        int group;
        QString name;
        bool selected;
        QString text;
    };
    static const QList<Template> &templates();
};
