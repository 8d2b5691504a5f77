// L'application des changements : un seul passage sous le verrou, dans un ordre fixe (la
// reprise d'une commande précédente, la commande au journal, le registre, le catalogue).
#include "store/changements.hpp"
#include "store/journal.hpp"
#include "store/lignes.hpp"
#include "store/sauvegarde.hpp"

namespace {

bool inscription(Genre g)
{
    return g == Genre::ClientInscrit;
}

} // namespace

void noterChangement(Changements& changements, const Changement& changement)
{
    if (changements.nb >= CAPACITE_CHANGEMENTS) {
        changements.deborde = true;
        return;
    }
    changements.liste[changements.nb++] = changement;
}

bool contient(const Changements& changements, bool (*garde)(Genre))
{
    for (int i = 0; i < changements.nb; ++i) {
        if (garde(changements.liste[i].genre)) {
            return true;
        }
    }
    return false;
}

void appliquer(const Changements& changements, const Demande& demande, Bilan& bilan)
{
    bilan.refus.fill(Refus::Aucun);
    bilan.issueRegistre = Enregistrement::Intouche;
    bilan.issueCatalogue = Enregistrement::Intouche;
    bilan.numero = 0;
    bilan.erreurCommande = 0;
    if (demande.commande != nullptr || contient(changements, surUneCagnotte)) {
        // Une caisse : un seul passage sous le verrou pour la reprise, la commande et le
        // registre.
        Verrou verrou;
        const Verrou* tenu = verrouillerDonnees(verrou, CHEMIN_CLIENTS) ? &verrou : nullptr;
        JournalOuvert journal; // lu une fois pour la reprise, la commande et son effacement
        bool repris = reprendreRegistre(tenu, journal, bilan);
        sauverRegistre(changements, demande, bilan, tenu, &journal, repris);
    } else if (demande.registre || contient(changements, inscription)) {
        // Des inscriptions ne touchent aucune cagnotte : rien à reprendre avant elles, et le
        // registre est trouvé une seule fois, par sa sauvegarde.
        sauverRegistre(changements, demande, bilan, nullptr, nullptr, true);
    }
    if (demande.catalogue != nullptr || contient(changements, surLeCatalogue)) {
        sauverCatalogue(changements, demande, bilan);
    }
}

Enregistrement sauvegardArticles(std::span<const int> ref, std::span<const float> poids,
                                 std::span<const float> volume, std::span<const float> prix, int nb,
                                 const Changements& attente, Bilan& bilan)
{
    static TableArticles seance;
    copierLignes(ArticlesLus{ref, poids, volume, prix}, nb, seance);
    appliquer(attente, Demande{.catalogue = &seance}, bilan);
    return bilan.issueCatalogue;
}

Enregistrement sauvegarde_clients(std::span<const int> numClient, std::span<const float> cagnotte,
                                  std::span<const int> etat, int nb, Bilan& bilan)
{
    static Changements inscriptions; // grande : hors de la pile
    inscriptions = Changements{};
    ClientsLus lignes{numClient, cagnotte, etat};
    nb = std::clamp(nb, 0, lignes.hauteur());
    for (int i = 0; i < nb; ++i) {
        noterChangement(inscriptions, {.genre = Genre::ClientInscrit, .client = lignes.ligne(i)});
    }
    appliquer(inscriptions, Demande{.registre = true}, bilan);
    return bilan.issueRegistre;
}
