// Le compte rendu d'une sauvegarde : noté sous le verrou, dit une fois le verrou rendu.
#include "es/messages.hpp"
#include "store/fichier.hpp"
#include "store/store.hpp"

#include <cerrno>
#include <cstring>

// The two arrays run in parallel, with nb as their shared next free index. Once CAPACITE_INCIDENTS
// entries are held, a further incident is dropped without a word.
void noterIncident(CompteRendu& compteRendu, Incident incident, int numero)
{
    if (compteRendu.nb < CAPACITE_INCIDENTS) {
        compteRendu.incident[compteRendu.nb] = incident;
        compteRendu.numero[compteRendu.nb] = numero;
        ++compteRendu.nb;
    }
}

// Merges one save's report into a running one: incidents are appended, while the path is that of
// the last report merged. The error fields (erreur, tropGrand, erreurVerrou) are not carried over.
void cumulerCompteRendu(CompteRendu& cumul, const CompteRendu& compteRendu)
{
    cumul.chemin = compteRendu.chemin;
    // Going through noterIncident applies the capacity to the total: with 2 incidents already
    // held, 3 more land at indexes 2 to 4 if there is room.
    for (int i = 0; i < compteRendu.nb; ++i) {
        noterIncident(cumul, compteRendu.incident[i], compteRendu.numero[i]);
    }
    cumul.conserve = cumul.conserve || compteRendu.conserve;
}

// Replays the incidents in the order they were noted; n is a client or an article number depending
// on the incident.
void rapporterFusion(const CompteRendu& compteRendu)
{
    for (int i = 0; i < compteRendu.nb; ++i) {
        int n = compteRendu.numero[i];
        switch (compteRendu.incident[i]) {
        case Incident::DejaInscrit:
            afficherErreur("Client %d inscrit entre-temps par une autre séance : il n'est pas "
                           "inscrit une seconde fois.\n",
                           n);
            break;
        case Incident::RegistrePlein:
            afficherErreur("Registre plein : le client %d n'a pas pu être inscrit.\n", n);
            break;
        case Incident::CagnotteTropElevee:
            afficherErreur("Cagnotte du client %d trop élevée : les crédits de cette séance "
                           "n'ont pas pu être enregistrés.\n",
                           n);
            break;
        case Incident::CataloguePlein:
            afficherErreur("Catalogue plein : l'article %d n'a pas pu être ajouté.\n", n);
            break;
        case Incident::ArticleSupprime:
            afficherErreur("Article %d supprimé entre-temps par une autre séance : la "
                           "modification n'a pas été enregistrée.\n",
                           n);
            break;
        }
    }
}

void rapporterEcriture(const CompteRendu& compteRendu)
{
    // Said before erreur is tested, so a successful save reports its kept copy too.
    if (compteRendu.conserve) {
        afficherErreur("Ancien contenu de %s conservé dans %s.bak\n", compteRendu.chemin,
                       compteRendu.chemin);
    }
    if (compteRendu.erreur == 0) {
        return;
    }
    // This cause and the lock's only add detail to a failure: with erreur at 0 neither is reached.
    if (compteRendu.tropGrand) {
        afficherErreur("%s dépasse 1 Mio : ce n'est pas un fichier de données de magasin ; il "
                       "n'est ni copié ni remplacé.\n",
                       compteRendu.chemin);
    }
    if (compteRendu.erreurVerrou != 0) {
        afficherErreur("Verrou des sauvegardes (.magasin-verrou) inaccessible à côté de %s : "
                       "%s\n",
                       compteRendu.chemin, raisonSysteme(compteRendu.erreurVerrou));
    }
    // Compares the text, not the pointers, so chemin must not be null once erreur is set.
    if (std::strcmp(compteRendu.chemin, CHEMIN_ARTICLES) == 0) {
        afficherErreur("\n Problème ouverture ficher\n");
    } else {
        // The messages above may have changed errno, and the call below is given only a label.
        errno = compteRendu.erreur;
        afficherErreurSysteme("fopen");
    }
}

void annoncerDossierAbsent()
{
    if (dossierDonneesAbsent()) {
        afficherErreur("Pas de dossier donnee/ ici : il sera créé à la première sauvegarde.\n");
    }
}
