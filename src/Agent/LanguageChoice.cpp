#include "Agent/LanguageChoice.h"

namespace qv::agent {

namespace {
const QString kPortuguese = QStringLiteral("pt-BR");
const QString kEnglish = QStringLiteral("en");
}  // namespace

LanguageChoice languageChoice(const std::optional<QString>& language)
{
    if (language == kPortuguese)
        return LanguageChoice::ptBR;
    if (language == kEnglish)
        return LanguageChoice::en;
    return LanguageChoice::system;
}

std::optional<QString> languageIdentifier(LanguageChoice choice)
{
    switch (choice) {
    case LanguageChoice::ptBR:
        return kPortuguese;
    case LanguageChoice::en:
        return kEnglish;
    case LanguageChoice::system:
        break;
    }
    return std::nullopt;
}

QString titleKey(LanguageChoice choice)
{
    return QStringLiteral("prefs.general.language.") + rawString(choice);
}

}  // namespace qv::agent
