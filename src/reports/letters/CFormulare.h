#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// The letter templates of tbEditedFormular. Templates of groups 1 to 5 hold RTF in the column rtf, as the
// template editor saves them; rows saved as Qt rich text (HTML) by earlier versions of the editor are read
// too (CRtfReader::loadText reads either) and become RTF when they are saved again. The payment-way texts
// of group 6 are plain text.
class CFormulare {
public:
    enum Skupina { Zmluvy = 1, Oznamenie = 2, Upozornenie = 3, Vypoved = 4, Dodatok = 5, SposobPlatenia = 6 };

    struct Formular {
        qint64 id = 0;
        QString meno;
        int skupina = 0;
        bool predvoleny = false;
        QString text;
    };

    // The group's default: the first row by ID whose selected is true.
    static std::optional<Formular> predvoleny(const QSqlDatabase &db, int skupina);
    // The row of that name (exact).
    static std::optional<Formular> podlaMena(const QSqlDatabase &db, const QString &meno);
    // The row of that name compared without regard to case, as the editor seeks it.
    static std::optional<Formular> podlaMenaBezVelkosti(const QSqlDatabase &db, const QString &meno);
    static QList<Formular> skupina(const QSqlDatabase &db, int skupina);
    static qint64 pocet(const QSqlDatabase &db, int skupina);

    // Writes the template's text (rich text from the editor) over the text it was loaded with. False, and
    // nothing written, when the row no longer holds that text (another clerk saved it meanwhile) or is gone.
    static bool uloz(const QSqlDatabase &db, qint64 id, const QString &nacitany, const QString &text);
    // Marks the template the default of its group, clearing every other row of the group, or clears its
    // own flag only (the group may then have no default). Rows of other groups stay as they are.
    static void nastavPredvoleny(const QSqlDatabase &db, qint64 id, int skupina, bool predvoleny);
};
