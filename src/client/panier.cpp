// Le panier : ajout d'une ligne vérifiée contre les limites, récapitulatif et modifications.
#include "client/client.hpp"
#include "es/saisie.hpp"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

// Les chiffres d'une ligne de panier : valeurs unitaires multipliées par la quantité.
struct Ligne {
    // The order of these fields matters: the code fills a Ligne by position, as weight, volume,
    // then price. All three are floats, so swapping two of them would still compile and mix up the
    // limits.
    float poids = 0.0F;
    float volume = 0.0F;
    float prix = 0.0F;
};

// Lit une référence jusqu'à ce qu'elle désigne un article ; rend son indice dans le
// catalogue, INTROUVABLE si le catalogue est vide, ou FIN_ENTREE.
int choisir_article(std::span<const int> refArticles, int nbArticles, int& ref)
{
    // Each unknown reference leads back to the question. On success the caller gets two things:
    // the reference typed, through ref, and its catalogue index as the return value.
    for (;;) {
        std::printf("Entrez la référence de l'article : ");
        if (lireEntierValide(ref, entierQuelconque,
                             "ERREUR : Veuillez entrer une référence valide (nombre) : ",
                             Variante::B) == FIN_ENTREE) {
            return FIN_ENTREE;
        }
        int indice = trouver_index_article(ref, refArticles, nbArticles);
        if (indice != INTROUVABLE) {
            return indice;
        }
        std::printf("ERREUR : Article non trouvé. Veuillez entrer une référence valide.\n");
        // Tested after the lookup, so an empty catalogue still asks once and shows the error
        // before giving up. Without this exit, only the end of input could leave the loop.
        if (nbArticles <= 0) {
            return INTROUVABLE; // aucune référence ne pourra convenir
        }
    }
}

// The rule decides which quantities pass: strictly positive ones under Paiement, any integer
// otherwise, zero and negatives included. The reader's status is returned as it is, so callers
// only have to test for FIN_ENTREE before using quantite.
int lire_quantite(RegleCagnotte regle, int& quantite)
{
    std::printf("Entrez la quantité : ");
    // Sous Paiement, une quantité nulle ou négative ferait baisser ce qui est payé.
    const char* message = "ERREUR : Veuillez entrer une quantité valide (nombre) : ";
    if (regle == RegleCagnotte::Paiement) {
        // Two messages are needed here because an entry can fail in two ways: it is not a number,
        // or it is a number below 1.
        return lireEntierRefuse(
            quantite, entierStrictementPositif, message,
            "ERREUR : Veuillez entrer une quantité d'au moins 1 : ", Variante::B);
    }
    return lireEntierValide(quantite, entierQuelconque, message, Variante::B);
}

// Affiche les dépassements de la ligne ; rend vrai s'il y en a au moins un.
bool signaler_depassements(const Ligne& ligne, float volumeDisponible, float chargeMax,
                           float budget)
{
    float depassementCharge = 0.0F;
    float depassementVolume = 0.0F;
    float depassementBudget = 0.0F;
    // The comparison is strict, so a line exactly at the limit passes. With chargeMax at 10, a
    // line of 12.5 kg gives an excess of 2.5, and one of 10 kg leaves it at 0.
    if (ligne.poids > chargeMax) {
        depassementCharge = ligne.poids - chargeMax;
    }
    if (ligne.volume > volumeDisponible) {
        depassementVolume = ligne.volume - volumeDisponible;
    }
    // A budget of zero or less means no budget limit. A line at 30 euros is reported as 10 over
    // with a budget of 20, but goes through with a budget of 0.
    if (budget > 0.0F && ligne.prix > budget) {
        depassementBudget = ligne.prix - budget;
    }
    // Zero stands for "within the limit", since an excess is set above only when the value is
    // strictly greater. All three are worked out before anything is printed, so one warning can
    // list several excesses.
    if (depassementCharge == 0.0F && depassementVolume == 0.0F && depassementBudget == 0.0F) {
        return false;
    }
    std::printf("Attention : ");
    if (depassementCharge != 0.0F) {
        std::printf("dépassement de la charge autorisée de %.2f kg \n",
                    static_cast<double>(depassementCharge));
    }
    if (depassementVolume != 0.0F) {
        std::printf("dépassement du volume autorisé de %.2f litres \n",
                    static_cast<double>(depassementVolume));
    }
    if (depassementBudget != 0.0F) {
        std::printf("dépassement du budget autorisé de %.2f euros \n",
                    static_cast<double>(depassementBudget));
    }
    std::printf("\n");
    return true;
}

// Only the first nbLignes entries belong to the basket. The array may hold old references beyond
// them, which must not be shown.
void afficher_contenu(std::span<const int> refs, int nbLignes)
{
    std::printf("Contenu du panier : ");
    for (int i = 0; i < nbLignes; ++i) {
        std::printf("%d ", refs[i]);
    }
    std::printf("\n");
}

// À une borne, la cagnotte ne se montre qu'à qui a donné son code, en caisse : un numéro
// essayé au hasard ne doit pas dire un solde.
bool cagnotteCachee = false;

// Le bilan qui clôt l'ajout d'une ligne (chiffres de la ligne) et le récapitulatif
// (totaux du panier).
void afficher_bilan(const Ligne& chiffres, float cagnotte, float volumeDisponible, float chargeMax)
{
    std::printf("Prix total à payer: %.2f euros\n", static_cast<double>(chiffres.prix));
    if (cagnotteCachee) {
        std::printf("Cagnotte totale : montrée en caisse, avec votre code\n");
    } else {
        std::printf("Cagnotte totale : %.2f euros\n", static_cast<double>(cagnotte));
    }
    std::printf("Volume utilise : %.2f litres\n", static_cast<double>(chiffres.volume));
    // What remains is the limit minus the figures received, and nothing else is deducted here.
    // With 50 litres available and chiffres.volume at 12, it prints 38.00.
    std::printf("Volume restant : %.2f litres\n",
                static_cast<double>(volumeDisponible - chiffres.volume));
    std::printf("Charge Actuelle: %.2f kg\n", static_cast<double>(chiffres.poids));
    std::printf("Charge restante: %.2f kg\n", static_cast<double>(chargeMax - chiffres.poids));
}

// Must be called once the line is in the basket, because it starts by listing refs up to nbLignes.
// The unit values are read from the catalogue at indice, while ligne already holds them multiplied
// by the quantity.
void afficher_ajout(int ref, int quantite, int indice, const Ligne& ligne, float cagnotte,
                    std::span<const float> poids, std::span<const float> volumes,
                    std::span<const float> prix, std::span<const int> refs, int nbLignes,
                    float volumeDisponible, float chargeMax)
{
    afficher_contenu(refs, nbLignes);
    std::printf("Référence : %d\nQuantité : %d\n", ref, quantite);
    std::printf("Récap :\n");
    std::printf("Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot   Cagnotte\n");
    std::printf("%d   %d     %.2f        %.2f      %.2f     %.2f           %.2f      %.2f      ",
                ref, quantite, static_cast<double>(poids[indice]),
                static_cast<double>(volumes[indice]), static_cast<double>(prix[indice]),
                static_cast<double>(ligne.poids), static_cast<double>(ligne.volume),
                static_cast<double>(ligne.prix));
    // The balance appears twice in this display, here and in afficher_bilan, so both places must
    // respect the flag. The dash keeps the last column filled.
    if (cagnotteCachee) {
        std::printf("-\n");
    } else {
        std::printf("%.2f\n", static_cast<double>(cagnotte));
    }
    afficher_bilan(ligne, cagnotte, volumeDisponible, chargeMax);
}

// Retire la ligne indice en décalant les suivantes d'un rang.
void retirer_ligne(std::span<int> refs, std::span<int> quantites, int& nbLignes, int indice)
{
    // The two arrays are parallel and must shift together. Removing indice 1 from 7, 8, 9 copies 9
    // into rank 1 and brings the count to 2; the old 9 at rank 2 stays but is no longer read. For
    // the last line the loop does nothing and only the count drops. indice must designate an
    // existing line.
    for (int i = indice; i + 1 < nbLignes; ++i) {
        refs[i] = refs[i + 1];
        quantites[i] = quantites[i + 1];
    }
    --nbLignes;
}

// Accepts any integer: whether the reference is in the basket is for the caller to check, with its
// own message.
int lire_reference_panier(const char* invite, int& ref)
{
    std::printf("%s", invite);
    return lireEntierValide(
        ref, entierQuelconque,
        "ERREUR : Veuillez entrer une référence valide (nombre) : ", Variante::B);
}

void signaler_absent_du_panier()
{
    std::printf("Article non trouvé dans le panier. Veuillez entrer une référence valide.\n");
}

// Vrai si la ligne ref, à la quantité donnée, sort des limites que controle vérifie ; les
// dépassements sont alors affichés comme pour un ajout.
bool depasse(const ControleQuantite& controle, int ref, int quantite)
{
    const TableArticles* articles = controle.articles;
    // Without a catalogue there are no unit values to multiply, so no limit is checked and the
    // change is accepted. A reference missing from the catalogue is treated the same way below.
    if (articles == nullptr) {
        return false;
    }
    int i = trouver_index_article(ref, articles->ref, articles->nb);
    if (i == INTROUVABLE) {
        return false;
    }
    float q = static_cast<float>(quantite);
    // The whole line is checked at its new quantity, not the difference from the old one. Going
    // from 2 to 5 units of 1.5 kg compares 7.5 kg with chargeMax.
    Ligne ligne{articles->poids[i] * q, articles->volume[i] * q, articles->prix[i] * q};
    return signaler_depassements(ligne, controle.volumeDisponible, controle.chargeMax,
                                 controle.budget);
}

} // namespace

int ajouter_article_au_panier(int numClient, float volumeDisponible, float chargeMax, float budget,
                              std::span<const int> refArticles, std::span<const float> poids,
                              std::span<const float> volumes, std::span<const float> prix,
                              int nbArticles, std::span<const int> numClients,
                              std::span<float> cagnottes, int nbClients, std::span<int> refs,
                              std::span<int> quantites, int& nbLignes)
{
    return ajouter_ligne_panier(RegleCagnotte::Ajout, numClient, volumeDisponible, chargeMax,
                                budget, refArticles, poids, volumes, prix, nbArticles, numClients,
                                cagnottes, nbClients, refs, quantites, nbLignes);
}

// All the questions and checks come before the first write, so a refused line changes neither the
// basket nor the cagnotte. A refusal still returns LECTURE_OK, its message already shown; only the
// end of input returns FIN_ENTREE.
int ajouter_ligne_panier(RegleCagnotte regle, int numClient, float volumeDisponible,
                         float chargeMax, float budget, std::span<const int> refArticles,
                         std::span<const float> poids, std::span<const float> volumes,
                         std::span<const float> prix, int nbArticles,
                         std::span<const int> numClients, std::span<float> cagnottes, int nbClients,
                         std::span<int> refs, std::span<int> quantites, int& nbLignes)
{
    // Checked before any question, so nobody fills in a line that cannot be stored. It also keeps
    // the writes at refs[nbLignes] and quantites[nbLignes] below CAPACITE_PANIER.
    if (nbLignes >= CAPACITE_PANIER) {
        std::printf("Panier plein : impossible d'ajouter plus de 100 lignes.\n");
        return LECTURE_OK;
    }
    int ref = 0;
    int indice = choisir_article(refArticles, nbArticles, ref);
    if (indice == FIN_ENTREE || indice == INTROUVABLE) {
        // The two failures differ for the caller: FIN_ENTREE reports that the input has ended,
        // whereas an empty catalogue just means nothing was added.
        return indice == FIN_ENTREE ? FIN_ENTREE : LECTURE_OK;
    }
    int quantite = 0;
    if (lire_quantite(regle, quantite) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    float q = static_cast<float>(quantite);
    Ligne ligne{poids[indice] * q, volumes[indice] * q, prix[indice] * q};
    if (signaler_depassements(ligne, volumeDisponible, chargeMax, budget)) {
        return LECTURE_OK;
    }
    // An unknown client does not block the addition: the line is stored, no balance is touched and
    // the cagnotte displayed stays at 0.
    int client = trouver_index_client(numClient, numClients, nbClients);
    float cagnotte = 0.0F;
    if (client != INTROUVABLE && regle == RegleCagnotte::Paiement) {
        cagnotte = cagnottes[client]; // rien n'est crédité avant d'être payé
    } else if (client != INTROUVABLE) {
        // The new balance goes into a local variable first and reaches cagnottes only if the
        // calculation is accepted. On refusal the function leaves before the line is written, so
        // credit and line go together.
        if (!cagnotte_creditee(cagnottes[client], ligne.prix, cagnotte)) {
            std::printf(
                "Attention : montant de la ligne trop élevé ; la ligne n'est pas ajoutée.\n\n");
            return LECTURE_OK;
        }
        cagnottes[client] = cagnotte;
    }
    refs[nbLignes] = ref;
    quantites[nbLignes] = quantite;
    // The count goes up before the display, which would otherwise leave out the new line. A
    // reference already in the basket is not merged: it gets a second line.
    ++nbLignes;
    afficher_ajout(ref, quantite, indice, ligne, cagnotte, poids, volumes, prix, refs, nbLignes,
                   volumeDisponible, chargeMax);
    return LECTURE_OK;
}

// Changes nothing: it prints one row per line, then the totals and the balance. A line whose
// reference is not found in the catalogue is listed in the contents but has no row, and
// totaux_panier leaves it out too.
void affiche_recap_panier(std::span<const int> refs, std::span<const int> quantites, int nbLignes,
                          std::span<const int> refArticles, std::span<const float> poids,
                          std::span<const float> volumes, std::span<const float> prix,
                          std::span<const int> numClients, std::span<const float> cagnottes,
                          int nbClients, float volumeDisponible, float chargeMax, int numClient)
{
    afficher_contenu(refs, nbLignes);
    std::printf("Récap :\n");
    std::printf("Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n");
    for (int i = 0; i < nbLignes; ++i) {
        // Le catalogue ne change pas pendant une séance client : la référence y est encore.
        int a = trouver_index_article(refs[i], refArticles, CAPACITE_TABLE);
        if (a == INTROUVABLE) {
            continue;
        }
        float q = static_cast<float>(quantites[i]);
        std::printf("%d\t %d\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\n", refs[i], quantites[i],
                    static_cast<double>(poids[a]), static_cast<double>(volumes[a]),
                    static_cast<double>(prix[a]), static_cast<double>(poids[a] * q),
                    static_cast<double>(volumes[a] * q), static_cast<double>(prix[a] * q));
    }
    // The totals are computed again from the catalogue, not from the rounded figures printed
    // above. Two lines at 0.333 kg each show 0.33, yet the total shows 0.67.
    TotauxPanier t = totaux_panier(refs, quantites, nbLignes, refArticles, poids, volumes, prix);
    int client = trouver_index_client(numClient, numClients, nbClients);
    float cagnotte = client == INTROUVABLE ? 0.0F : cagnottes[client];
    afficher_bilan(Ligne{t.poids, t.volume, t.prix}, cagnotte, volumeDisponible, chargeMax);
}

TotauxPanier totaux_panier(std::span<const int> refs, std::span<const int> quantites, int nbLignes,
                           std::span<const int> refArticles, std::span<const float> poids,
                           std::span<const float> volumes, std::span<const float> prix)
{
    TotauxPanier total;
    for (int i = 0; i < nbLignes; ++i) {
        // Le catalogue ne change pas pendant une séance client : la référence y est encore.
        int a = trouver_index_article(refs[i], refArticles, CAPACITE_TABLE);
        if (a == INTROUVABLE) {
            continue;
        }
        float q = static_cast<float>(quantites[i]);
        // Chaque total avance d'une multiplication-addition fusionnée, arrondie une fois.
        total.prix = std::fma(prix[a], q, total.prix);
        // For example, a unit volume of 2.5 with a quantity of 4 takes a running total of 3 to 13.
        // A negative quantity lowers the total in the same way.
        total.volume = std::fma(volumes[a], q, total.volume);
        total.poids = std::fma(poids[a], q, total.poids);
    }
    return total;
}

int supprimer_article_du_panier(std::span<int> refs, std::span<int> quantites, int& nbLignes)
{
    int ref = 0;
    if (lire_reference_panier("Entrez la référence de l'article à supprimer : ", ref) ==
        FIN_ENTREE) {
        return FIN_ENTREE;
    }
    // The search runs over the basket's own references, bounded by nbLignes, so the result is a
    // line's rank in the basket and not a catalogue index.
    int indice = trouver_index_article(ref, refs, nbLignes);
    if (indice == INTROUVABLE) {
        signaler_absent_du_panier();
        return LECTURE_OK;
    }
    retirer_ligne(refs, quantites, nbLignes, indice);
    std::printf("Article supprimé du panier avec succès.\n");
    return LECTURE_OK;
}

// Le nombre de lignes arrive par référence, comme pour les deux autres modifications du
// panier, même si celle-ci ne le change pas.
// cppcheck-suppress constParameter
int modifier_quantite_article_panier(std::span<int> refs, std::span<int> quantites, int& nbLignes)
{
    // Under the Ajout rule any integer is accepted as the new quantity. No controle is given, so
    // the default from the declaration applies.
    return modifier_quantite_ligne(RegleCagnotte::Ajout, refs, quantites, nbLignes);
}

// The quantity is written last, after the basket lookup, the reading and the limits. Each earlier
// exit therefore leaves the basket as it was.
int modifier_quantite_ligne(RegleCagnotte regle, std::span<int> refs, std::span<int> quantites,
                            int nbLignes, const ControleQuantite& controle)
{
    int ref = 0;
    if (lire_reference_panier("Entrez la référence de l'article : ", ref) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    int indice = trouver_index_article(ref, refs, nbLignes);
    if (indice == INTROUVABLE) {
        signaler_absent_du_panier();
        return LECTURE_OK;
    }
    int quantite = 0;
    // Uses the same reading as an addition, so under Paiement a line cannot be brought down to
    // zero here. Under Ajout, a quantity of 0 is stored and the line stays in the basket.
    if (lire_quantite(regle, quantite) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    if (depasse(controle, ref, quantite)) {
        return LECTURE_OK; // la ligne garde sa quantité
    }
    quantites[indice] = quantite;
    std::printf("Quantité modifiée avec succès.\n");
    return LECTURE_OK;
}

// Resetting the count is enough to empty the basket, since the loops and lookups here stop at
// nbLignes. The old values stay in the arrays until new lines overwrite them.
void reinitialiser_panier(std::span<int> /*refs*/, std::span<int> /*quantites*/, int& nbLignes)
{
    nbLignes = 0;
    std::printf("Panier réinitialisé avec succès.\n");
}

void cacherCagnotte(bool cacher)
{
    // The setting is shared by the whole program and holds until the next call, so it must be made
    // before the displays it should affect. It only changes what is printed: balances are still
    // read and credited as usual.
    cagnotteCachee = cacher;
}
