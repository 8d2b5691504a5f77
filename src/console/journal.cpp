// La tenue du journal en ligne de commande : ce que le stockage a fait ou trouvé, dit pour le
// magasin et pour son dossier papier (les clôtures et leur empreinte).
#include "console/journal.hpp"
#include "console/commandes.hpp"
#include "es/messages.hpp"
#include "store/tenue.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Name to show in messages: a null file stands for the shop's own journal.
const char* nomDu(const char* fichier)
{
    return fichier != nullptr ? fichier : CHEMIN_COMMANDES;
}

// Chaque clôture de ecrits, telle que le dossier du magasin la garde.
void afficherClotures(const Ecrits& ecrits)
{
    const char* ligne = ecrits.texte.data();
    const char* fin = ligne + ecrits.longueur;
    while (ligne < fin) {
        // The text is walked by its length, not up to a terminator. If the last line has no
        // newline, it runs to fin.
        const char* saut = static_cast<const char*>(std::memchr(ligne, '\n', fin - ligne));
        auto n = static_cast<std::size_t>((saut != nullptr ? saut : fin) - ligne);
        Cloture k;
        Hex empreinte{};
        // Lines that are not closings are passed over without a word, so ecrits may mix several
        // kinds of records.
        if (lireCloture(ligne, n, k, empreinte)) {
            // One buffer per amount: the five texts are used by the same printf call, and a shared
            // buffer would show one amount five times.
            std::array<EurosExacts, 5> e{};
            const char* nom = k.niveau == Niveau::Jour   ? "du jour"
                              : k.niveau == Niveau::Mois ? "du mois"
                                                         : "de l'année";
            std::printf("Clôture %s %s : %lld commande%s, total %s, cagnotte déduite %s, "
                        "encaissé %s, annulé %s ; total perpétuel %s.\n",
                        nom, k.periode.data(), k.nb, k.nb > 1 ? "s" : "",
                        enEurosExacts(k.total, e[0]), enEurosExacts(k.deduit, e[1]),
                        enEurosExacts(k.encaisse, e[2]), enEurosExacts(k.annule, e[3]),
                        enEurosExacts(k.perpetuel, e[4]));
            std::printf("Empreinte : %s\n", empreinte.data());
        }
        ligne += n + 1;
    }
}

// La dernière empreinte de ecrits.
void afficherDerniereEmpreinte(const Ecrits& ecrits)
{
    // The text is expected to end with a fingerprint and a newline. With a length of 200 and a
    // fingerprint of 64, printing starts at 200 - 1 - 64 = 135 and stops at 198. The test keeps
    // that start from going below zero, and the precision bounds the print, as no terminator
    // follows the fingerprint.
    if (ecrits.longueur > LONGUEUR_EMPREINTE) {
        std::printf("Empreinte : %.*s\n", static_cast<int>(LONGUEUR_EMPREINTE),
                    ecrits.texte.data() + ecrits.longueur - 1 - LONGUEUR_EMPREINTE);
    }
}

// Un échec de la tenue : un journal en désaccord avec sa tête, ou une raison du système.
int direEchec(const Accord& accord)
{
    // Reads errno as the storage call left it, so callers must not do anything that could change
    // it before coming here. EBADMSG stands for a journal that disagrees with its head.
    if (errno == EBADMSG) {
        direDesaccord(accord);
    } else {
        afficherErreur("magasin : %s : %s\n", CHEMIN_COMMANDES, raisonSysteme(errno));
    }
    return STATUT_ECHEC;
}

void direFauteA(const char* fichier, long long ligne, Faute faute, const char* suite)
{
    afficherErreur("magasin : %s, ligne %lld : %s%s\n", fichier, ligne, direFaute(faute), suite);
}

} // namespace

bool empreinteValide(const char* texte)
{
    std::size_t n = 0;
    // The cast is required: isxdigit has undefined behaviour for a negative char, which an
    // accented letter can give.
    while (texte[n] != '\0' && std::isxdigit(static_cast<unsigned char>(texte[n])) != 0) {
        ++n;
    }
    return n == LONGUEUR_EMPREINTE && texte[n] == '\0';
}

int verifierLeJournal(const char* fichier, const char* empreinte)
{
    static Verification v; // grande : hors de la pile
    Hex cherchee{};
    // Both cases are accepted on the command line, but the search uses lower case. The loop does
    // not run without a fingerprint, and otherwise needs one already accepted by empreinteValide.
    for (std::size_t i = 0; empreinte != nullptr && i < LONGUEUR_EMPREINTE; ++i) {
        cherchee[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(empreinte[i])));
    }
    if (!verifierJournal(fichier, empreinte != nullptr ? &cherchee : nullptr, v)) {
        if (fichier == nullptr && errno == ENOENT) {
            if (!lireTete(v.accord.tete) || !v.accord.tete.presente) {
                std::printf("%s : pas encore de journal.\n", CHEMIN_COMMANDES);
                return STATUT_REUSSI;
            }
            // The journal is missing although its head exists, so records have been lost. The flag
            // is set by hand because verifierJournal failed on the missing file, and direDesaccord
            // then reports it.
            v.accord.desaccord = true;
            direDesaccord(v.accord);
            return STATUT_ECHEC;
        }
        afficherErreur("magasin : %s : %s\n", nomDu(fichier), raisonSysteme(errno));
        return STATUT_ECHEC;
    }
    // Faults inside the chain come first, then disagreement with the head; the journal is called
    // intact only after both tests.
    if (v.faute != Faute::Aucune) {
        direFauteA(nomDu(fichier), v.ligne, v.faute, v.formatInconnu ? " (format inconnu)." : ".");
        return STATUT_ECHEC;
    }
    if (v.accord.desaccord || v.accord.teteIllisible || v.accord.faute != Faute::Aucune) {
        direDesaccord(v.accord);
        return STATUT_ECHEC;
    }
    std::printf("%s : intact, %lld enregistrement%s, jusqu'au numéro %lld.\n", nomDu(fichier),
                v.enregistrements, v.enregistrements > 1 ? "s" : "", v.etat.numero);
    if (v.etat.chainee) {
        std::printf("Dernière empreinte : %s\n", v.etat.empreinte.data());
    }
    if (v.coupee) {
        std::printf("Sa dernière ligne est coupée (un ajout interrompu) : le prochain ajout la "
                    "retire.\n");
    }
    // A separate question from integrity: a journal can be reported intact above and still end in
    // failure here, because its chain does not pass through the requested fingerprint.
    if (empreinte != nullptr && !v.trouvee) {
        afficherErreur("magasin : %s : aucun enregistrement n'a l'empreinte %s : la chaîne a "
                       "été refaite depuis, ou ce n'est pas ce journal.\n",
                       nomDu(fichier), cherchee.data());
        return STATUT_ECHEC;
    }
    if (empreinte != nullptr) {
        std::printf("La chaîne passe par l'empreinte %s.\n", cherchee.data());
    }
    return STATUT_REUSSI;
}

int cloturerLeJour(const char* jour)
{
    Periode p{};
    std::snprintf(p.data(), p.size(), "%s", jour);
    static Ecrits ecrits;
    static Accord accord;
    switch (cloturer(p, ecrits, accord)) {
    case Issue::Faite:
        afficherClotures(ecrits);
        return STATUT_REUSSI;
    // Closing a day twice counts as success, so the command can be repeated without raising an
    // alarm.
    case Issue::DejaFaite:
        std::printf("Le %s est déjà clos.\n", jour);
        return STATUT_REUSSI;
    case Issue::Impossible:
        afficherErreur("magasin : le %s est passé : le journal a des enregistrements du %s, "
                       "qui le suit ; rien n'est clos.\n",
                       jour, accord.etat.jour.data());
        return STATUT_ECHEC;
    case Issue::Echec:
        break;
    }
    return direEchec(accord);
}

int archiverLAnnee(const char* annee)
{
    Periode p{};
    std::snprintf(p.data(), p.size(), "%s", annee);
    static Archivage archivage;
    static Accord accord;
    switch (archiver(p, archivage, accord)) {
    case Issue::Faite:
        std::printf("Année %s archivée dans %s : %lld enregistrement%s.\n", annee,
                    archivage.nom.data(), archivage.enregistrements,
                    archivage.enregistrements > 1 ? "s" : "");
        afficherDerniereEmpreinte(archivage.ecrits);
        return STATUT_REUSSI;
    // Unlike a day already closed, an existing archive is a failure: this run has archived
    // nothing.
    case Issue::DejaFaite:
        afficherErreur("magasin : %s existe déjà : rien n'est archivé.\n", archivage.nom.data());
        return STATUT_ECHEC;
    case Issue::Impossible:
        // Impossible covers two cases: a fault found in the journal, given with its line, or a
        // year not yet closed, for which the message gives the command that closes its last day.
        if (accord.faute != Faute::Aucune) {
            direFauteA(CHEMIN_COMMANDES, accord.ligne, accord.faute, " : rien n'est archivé.");
        } else {
            afficherErreur("magasin : l'année %s n'est pas close dans %s : rien n'est archivé "
                           "(magasin --cloturer --jour=%s-12-31).\n",
                           annee, CHEMIN_COMMANDES, annee);
        }
        return STATUT_ECHEC;
    case Issue::Echec:
        break;
    }
    // System errors are handled here to name the right file: the archive if its name was already
    // set, otherwise the journal. direEchec below therefore only receives EBADMSG.
    if (errno != EBADMSG) {
        afficherErreur("magasin : %s : %s\n",
                       archivage.nom[0] != '\0' ? archivage.nom.data() : CHEMIN_COMMANDES,
                       raisonSysteme(errno));
        return STATUT_ECHEC;
    }
    return direEchec(accord);
}

int reprendreLeJournal()
{
    static Perte perte;
    static Accord accord;
    switch (reprendreJournal(perte, accord)) {
    case Issue::Faite:
        // The bounds are inclusive: de = 12 and a = 14 mean that 12, 13 and 14 are missing. When a
        // is below de the range is empty and no number is lost, though the journal's end still
        // differed from its head.
        if (perte.a >= perte.de) {
            std::printf("Perte acceptée : les numéros %lld à %lld manquent au journal, ", perte.de,
                        perte.a);
        } else {
            std::printf("Perte acceptée : aucun numéro ne manque au journal, ");
        }
        std::printf("qui ne finissait plus par l'empreinte %s. La numérotation reprend au "
                    "n° %lld.\n",
                    perte.tete.data(), accord.etat.numero + 1);
        afficherDerniereEmpreinte(perte.ecrits);
        return STATUT_REUSSI;
    case Issue::DejaFaite:
        std::printf("%s suit sa tête : rien à reprendre.\n", CHEMIN_COMMANDES);
        return STATUT_REUSSI;
    case Issue::Impossible:
        // Tested first because an unreadable head leaves nothing to compare with; only otherwise
        // does the refusal come from a fault in the journal itself.
        if (accord.teteIllisible) {
            direDesaccord(accord);
            return STATUT_ECHEC;
        }
        direFauteA(CHEMIN_COMMANDES, accord.ligne, accord.faute,
                   " : ce journal ne se vérifie pas ; remettez-en un qui se vérifie, rien "
                   "n'est repris.");
        return STATUT_ECHEC;
    case Issue::Echec:
        break;
    }
    return direEchec(accord);
}
