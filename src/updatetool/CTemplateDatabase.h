#pragma once

#include <QString>

// The letter-template database Vestrel completes the organisations' templates from: an organisation
// database holding the templates this version ships. It is rebuilt whenever it is missing or was
// made by another version, so an installation always hands out its own templates.
class CTemplateDatabase {
public:
    // Returns true when it (re)built the file. Throws CKolvaryException when it cannot be built.
    static bool ensureCurrent(const QString &path);
};
