// Messages : la sortie standard vidée à temps, et les erreurs écrites dans l'ordre du dialogue.
#include "es/messages.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Zero means no failure recorded. Both writers set it only while it is zero, so later errors never
// hide the first cause.
int erreurSortie = 0; // la raison du premier échec de la sortie standard

} // namespace

bool viderSortie()
{
    int avant = errno;
    // Cleared so that a stale value is not taken for the flush's reason; a failure that leaves it
    // at zero is stored as EIO, keeping the loss visible to sortiePerdue.
    errno = 0;
    bool videe = std::fflush(stdout) == 0;
    if (!videe && erreurSortie == 0) {
        erreurSortie = errno != 0 ? errno : EIO;
    }
    errno = avant;
    return videe;
}

void perdreSortie(int erreur)
{
    if (erreurSortie == 0) {
        erreurSortie = erreur;
    }
}

bool sortiePerdue()
{
    return erreurSortie != 0;
}

int raisonEchecSortie()
{
    // The stream's error flag can be set by an earlier write with no reason recorded here; EIO
    // then stands in.
    return erreurSortie != 0 ? erreurSortie : EIO;
}

const char* raisonSysteme(int erreur)
{
    switch (erreur) {
    case EACCES:
    case EPERM:
        return "accès refusé";
    case ENOSPC:
    case EDQUOT:
        return "disque plein";
    case ENOENT:
        return "fichier absent";
    case EROFS:
        return "système de fichiers en lecture seule";
    case EIO:
        return "erreur d'entrée-sortie";
    case EPROTO:
        return "format inconnu";
    case EBADMSG:
        return "journal qui ne suit pas sa tête, ou ne se vérifie pas (magasin --verifier)";
    case ERANGE:
        return "montant hors des limites du journal";
    case EDOM:
        return "jour déjà clos, ou horloge revenue avant le dernier enregistrement";
    default:
        // The system's text may be overwritten by a later strerror call, so use it at once.
        return std::strerror(erreur);
    }
}

Euros enDecimales(double nombre)
{
    Euros texte{};
    std::snprintf(texte.data(), texte.size(), "%.2f", nombre);
    std::replace(texte.begin(), texte.end(), '.', ',');
    return texte;
}

Euros enEuros(double montant)
{
    Euros texte = enDecimales(montant);
    std::size_t n = std::strlen(texte.data());
    // The suffix starts on the terminating zero: for "29,87", n is 5 and 43 bytes remain, which
    // bounds the write.
    std::snprintf(texte.data() + n, texte.size() - n, " €");
    return texte;
}

void afficherErreur(const char* format, ...)
{
    viderSortie();
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void afficherErreurSysteme(const char* texte)
{
    // Relies on viderSortie restoring errno; otherwise perror would report the flush's result
    // instead of the caller's error.
    viderSortie();
    std::perror(texte);
}
