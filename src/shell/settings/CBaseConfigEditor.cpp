/*
 * Loads, checks and saves a set of settings kept in two places: the configuration file, reached
 * through CBasedConfig, and the print wordings in a database table. load() gathers both into one
 * Values, which the caller can hand back to save() so that only changed wordings are updated.
 * save() does not run the field checks itself, so checkBeforeSave() has to come first. Errors in
 * load() and save() are rethrown through CExceptionTrail with the name of the operation added.
 */
#include "CBaseConfigEditor.h"

#include "CExceptionTrail.h"
#include "CGlobalVar.h"
#include "CIniFile.h"
#include "CKolvaryException.h"
#include "SqlStatement.h"
#include "TDMDefault.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace {
using Setting = CBasedConfig::Setting;

// What the program's readers make of a logical setting's text.
bool readsAsOn(const CBasedConfig &config, Setting s)
{
    switch (s) {
    case CBasedConfig::ImportZEO:
        try {
            // The strict reader can throw; catching it here lets load() finish with the flag off.
            // Other exception types still pass through to load(), which wraps them.
            return config.importZEO();
        } catch (const CKolvaryException &) {
            return false; // a text the strict reading refuses: the save replaces it with "False"
        }
    case CBasedConfig::SposPlatNaZml:
        return config.sposPlatNaZml();
    default:
        return CIniFile::isTrue(config.text(s));
    }
}

QString printTextSelect()
{
    // The table name is joined into the text because SQL can't bind an identifier; the wording's
    // name is bound to the placeholder.
    return QStringLiteral("Select rtf from ") + CGlobalVar::getTbNameTBFormularZmluvy() + QStringLiteral(" Where formularMeno=?");
}
} // namespace

QString CBaseConfigEditor::printTextName(PrintText text)
{
    // These names are the formularMeno keys for both the select in load() and the update in
    // save(), so they must match the table's rows.
    switch (text) {
    case SposPlatHotov: return QStringLiteral("SposPlatHotov");
    case SposPlatNaUct: return QStringLiteral("SposPlatNaUct");
    case SposPlatHotovNaUct: return QStringLiteral("SposPlatHotovNaUct");
    }
    return {};
}

CBaseConfigEditor::CBaseConfigEditor(TDMDefault &dm, QString iniFile, QString eoImportIniFile)
    : m_dm(dm), m_iniFile(std::move(iniFile)), m_eoImportIniFile(std::move(eoImportIniFile))
{
}

const QList<CBasedConfig::Setting> &CBaseConfigEditor::logicalSettings()
{
    // load() fills one flag for each setting listed here, read by readsAsOn().
    static const QList<Setting> settings{CBasedConfig::ArchivaciaWithStart, CBasedConfig::OznNeuhrZml,
                                         CBasedConfig::OznPredUkonObd,      CBasedConfig::RucnaSynchUdajov,
                                         CBasedConfig::JednoRazPopl,        CBasedConfig::ImportZEO,
                                         CBasedConfig::UpdateViaInternet,   CBasedConfig::SposPlatNaZml};
    return settings;
}

CBaseConfigEditor::Values CBaseConfigEditor::load() const
{
    try {
        const CBasedConfig config(m_iniFile);
        auto textOf = [&config](Setting s) {
            // The default replaces only a key that is absent from the file; an existing key gives
            // its own text.
            return config.ini().valueExists(CBasedConfig::section(s), CBasedConfig::key(s)) ? config.text(s)
                                                                                              : CBasedConfig::defaultText(s);
        };
        Values v;
        v.lehotaSplatnost = textOf(CBasedConfig::LehotaSplatnost);
        v.tleciaDoba = textOf(CBasedConfig::TleciaDoba);
        v.importZPelmo = textOf(CBasedConfig::ImportZPelmo);
        for (Setting s : logicalSettings())
            v.flags.insert(s, readsAsOn(config, s));
        for (int i = 0; i < printTextCount; ++i) {
            // A wording whose row is missing reads as empty.
            QSqlQuery q = m_dm.getDataSet(SqlStatement(printTextSelect(), {printTextName(PrintText(i))}));
            if (q.next())
                v.printTexts[i] = q.value(0).toString();
        }
        return v;
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("TFBaseConfig.setBasegConfgiTable"));
    }
}

CFieldCheck CBaseConfigEditor::checkLehotaSplatnost(const QString &text)
{
    // The text isn't converted to a number, so a leading zero as in "03" is accepted and no upper
    // limit applies here.
    if (CFieldValidators::notEmpty(text) && CFieldValidators::allDigits(text))
        return CFieldCheck::ok();
    return CFieldCheck::fail(3, QStringLiteral("Splatnosť od dátumu vystavenia[dní]: "), QStringLiteral("03"));
}

CFieldCheck CBaseConfigEditor::checkTleciaDoba(const QString &text)
{
    bool ok = false;
    const int years = text.toInt(&ok);
    // toInt clears ok for empty text, for letters and for values too big for an int; "0" converts
    // but fails the second test.
    if (ok && years > 0)
        return CFieldCheck::ok();
    return CFieldCheck::fail(17, QString(), QStringLiteral("17"));
}

std::pair<CBaseConfigEditor::Field, CFieldCheck> CBaseConfigEditor::checkBeforeSave(const Values &values)
{
    // Only the first failing field is returned: with both texts wrong, the caller hears of
    // LehotaSplatnost first. Field::None goes with a passed check.
    if (CFieldCheck c = checkLehotaSplatnost(values.lehotaSplatnost); !c.passed)
        return {Field::LehotaSplatnost, c};
    if (CFieldCheck c = checkTleciaDoba(values.tleciaDoba); !c.passed)
        return {Field::TleciaDoba, c};
    return {Field::None, CFieldCheck::ok()};
}

bool CBaseConfigEditor::graveTypesExist() const
{
    QSqlQuery q = m_dm.getDataSet(SqlStatement(QStringLiteral("select ID from TypHrobov")));
    // One row with a non-null ID is enough, so the rest of the result isn't read; an empty table
    // gives false.
    return q.next() && !q.value(0).isNull();
}

QString CBaseConfigEditor::oneOffFeeLockedText()
{
    return QStringLiteral("Nemôžete zmeniť lebo už máte udaje v číselníku 'Typ hrobov'!!");
}

void CBaseConfigEditor::save(const Values &values, const std::optional<Values> &loaded) const
{
    try {
        CBasedConfig config(m_iniFile);
        for (Setting s : CBasedConfig::windowSettings()) {
            switch (s) {
            case CBasedConfig::LehotaSplatnost: config.setText(s, values.lehotaSplatnost); break;
            case CBasedConfig::TleciaDoba: config.setText(s, values.tleciaDoba); break;
            case CBasedConfig::ImportZPelmo: config.setText(s, values.importZPelmo); break;
            // Every window setting without its own case is written as a true or false text, so a
            // new textual setting needs a case above.
            default: config.setText(s, values.flag(s) ? CIniFile::trueText() : CIniFile::falseText()); break;
            }
        }
        // The wordings first, all or none: a refused update leaves the file as it was too.
        SqlScript script;
        const QString update = QStringLiteral("Update ") + CGlobalVar::getTbNameTBFormularZmluvy()
                               + QStringLiteral(" set rtf=? Where formularMeno=?");
        for (int i = 0; i < printTextCount; ++i) {
            // Without loaded values every wording is written. With them, a change to SposPlatNaUct
            // alone puts a single update into the script.
            if (!loaded || loaded->printTexts[i] != values.printTexts[i])
                script << SqlStatement(update, {values.printTexts[i], printTextName(PrintText(i))});
        }
        m_dm.adsConnExecute(script);
        config.save();
        // The file goes only when ImportZEO is off. Its existence is tested first because
        // QFile::remove also returns false for a missing file, which would be reported as a
        // failure. The wordings and settings are already stored by now, so this exception doesn't
        // undo them.
        if (!values.flag(CBasedConfig::ImportZEO) && QFileInfo::exists(m_eoImportIniFile) && !QFile::remove(m_eoImportIniFile))
            throw CKolvaryException(QStringLiteral("Súbor %1 sa nepodarilo vymazať").arg(m_eoImportIniFile));
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("TFBaseConfig.insertIntoBasedConfig"));
    }
}
