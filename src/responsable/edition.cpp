// Modifications du catalogue et inscription des clients, au menu du responsable.
#include "es/messages.hpp"
#include "es/saisie.hpp"
#include "responsable/responsable.hpp"
#include "store/store.hpp"

#include <cstdio>

namespace {

// Une invite suivie de sa lecture validée (variante A) ; rend LECTURE_OK ou FIN_ENTREE.
int demanderReference(const char* invite, int& ref, const char* erreur)
{
    // The prompt goes through %s so that a percent sign in it would be printed as is, not read as
    // a format.
    std::printf("%s", invite);
    return lireEntierValide(ref, entierStrictementPositif, erreur, Variante::A);
}

int demanderReel(const char* invite, float& valeur, const char* erreur)
{
    std::printf("%s", invite);
    return lireReelValide(valeur, reelStrictementPositif, erreur, Variante::A);
}

// Les quatre invites d'une saisie d'article, chacune suivie de son message d'erreur.
struct QuestionsArticle {
    // All eight fields have the same type, so the compiler cannot catch a swapped pair: the
    // initialisers below must keep this order, each question followed by its error message.
    const char* ref;
    const char* erreurRef;
    const char* poids;
    const char* erreurPoids;
    const char* volume;
    const char* erreurVolume;
    const char* prix;
    const char* erreurPrix;
};

constexpr QuestionsArticle QUESTIONS_AJOUT = {
    "\t Entrez la ref du nouveau produit\n",    "\t Veuillez entrer une référence valide.\n",
    "\t Entrez le poids du nouveau produit\n",  "\t Veuillez entrer un poids valide.\n",
    "\t Entrez le volume du nouveau produit\n", "\t Veuillez entrer un volume valide.\n",
    "\t Entrez le prix du nouveau produit\n",   "\t Veuillez entrer un prix valide.\n",
};

constexpr QuestionsArticle QUESTIONS_MODIFICATION = {
    "\t Quelle est la référence de l'article que vous voulez modifier ?\n",
    "\t Veuillez entrer une référence correcte !\n",
    "\t Quel est le nouveau poids à entrer ?\n",
    "\t Veuillez entrer un poids correct !\n",
    "\t Quel est le nouveau volume à entrer ?\n",
    "\t Veuillez entrer un volume correct !\n",
    "\t Quel est le nouveau prix à entrer ?\n",
    "\t Veuillez entrer un prix correct !\n",
};

// Les questions d'une saisie d'article, dans l'ordre des colonnes ; ligne n'est complète que
// sur LECTURE_OK.
int demanderArticle(const QuestionsArticle& q, LigneArticle& ligne)
{
    // The && chain stops at the first reading that fails: if the input ends at the weight, neither
    // the volume nor the price is asked for, and ligne keeps only the reference as a new value.
    bool complet = demanderReference(q.ref, ligne.ref, q.erreurRef) == LECTURE_OK &&
                   demanderReel(q.poids, ligne.poids, q.erreurPoids) == LECTURE_OK &&
                   demanderReel(q.volume, ligne.volume, q.erreurVolume) == LECTURE_OK &&
                   demanderReel(q.prix, ligne.prix, q.erreurPrix) == LECTURE_OK;
    return complet ? LECTURE_OK : FIN_ENTREE;
}

// La réponse complète à une saisie d'article, rendue dans les variables de l'appelant.
int demanderArticle(const QuestionsArticle& q, int& ref, float& poids, float& volume, float& prix)
{
    // A local row receives the answers, so that input ending midway leaves the caller's four
    // variables untouched.
    LigneArticle ligne;
    if (demanderArticle(q, ligne) != LECTURE_OK) {
        return FIN_ENTREE;
    }
    ref = ligne.ref;
    poids = ligne.poids;
    volume = ligne.volume;
    prix = ligne.prix;
    return LECTURE_OK;
}

} // namespace

int affichAjoutArticle(int& ref, float& poids, float& volume, float& prix)
{
    return demanderArticle(QUESTIONS_AJOUT, ref, poids, volume, prix);
}

// Asks the four questions, adds the row to the session's table, then notes the change in journal.
// The row and the note go together: the menu compares the journal before and after the call to
// decide whether to save.
int ajouterArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                   std::span<float> prix, int& nb, int capacite, Changements& journal)
{
    LigneArticle ligne;
    if (demanderArticle(QUESTIONS_AJOUT, ligne) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    // Returning here skips the note, so a row the table refused is not replayed on the file later.
    if (ajouterLigneArticle(ColonnesArticles{ref, poids, volume, prix}, nb, capacite, ligne) ==
        TABLE_PLEINE) {
        afficherErreur("Tableau plein !");
        return TABLE_PLEINE;
    }
    // An addition carries its reference in article.ref, not in numero; the code that names, lists
    // or replays changes reads it from there for this kind.
    Changement ajout{.genre = Genre::ArticleAjoute, .article = ligne};
    noterChangement(journal, ajout);
    return 0;
}

int affichSupprimerArticle(int& ref)
{
    return demanderReference(
        "\t Quelle est la référence de l'article que vous voulez supprimer ?\n", ref,
        "\t Veuillez entrer une référence valide.\n");
}

// An unknown reference leaves both the table and the journal as they were and returns LECTURE_OK,
// the message having been given by rechercheRefArticle.
int supprimerArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                     std::span<float> prix, int& nb, Changements& journal)
{
    int r = 0;
    if (affichSupprimerArticle(r) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    int index = INTROUVABLE;
    rechercheRefArticle(ref, r, index, nb);
    if (index == INTROUVABLE) {
        return LECTURE_OK;
    }
    retirerLigneArticle(ColonnesArticles{ref, poids, volume, prix}, nb, index);
    // The reference is noted, not the index: the replay searches the reread catalogue, where the
    // same article may sit on another row.
    Changement retrait{.genre = Genre::ArticleRetire, .numero = r};
    noterChangement(journal, retrait);
    return LECTURE_OK;
}

int affichModifierArticle(int& ref, float& poids, float& volume, float& prix)
{
    return demanderArticle(QUESTIONS_MODIFICATION, ref, poids, volume, prix);
}

// All four answers are read before the search, so an unknown reference is reported only after the
// price has been entered.
int modifierArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                    std::span<float> prix, int nb, Changements& journal)
{
    LigneArticle ligne;
    if (demanderArticle(QUESTIONS_MODIFICATION, ligne) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    int index = INTROUVABLE;
    rechercheRefArticle(ref, ligne.ref, index, nb);
    if (index == INTROUVABLE) {
        return LECTURE_OK;
    }
    // La question nomme le poids, le volume et le prix : seuls eux changent.
    constexpr unsigned champs = CHAMP_POIDS | CHAMP_VOLUME | CHAMP_PRIX;
    // The same mask goes to the table and to the journal, so the replay on the file touches the
    // same three fields and keeps whatever another session wrote elsewhere.
    modifierChampsArticle(ColonnesArticles{ref, poids, volume, prix}, index, ligne, champs);
    Changement modification{
        .genre = Genre::ArticleModifie, .numero = ligne.ref, .article = ligne, .champs = champs};
    noterChangement(journal, modification);
    return LECTURE_OK;
}

// Gives the error message itself, so callers only test index and return without adding another.
void rechercheRefArticle(std::span<const int> colonne, int valeur, int& index, int nb)
{
    index = trouver_index_article(valeur, colonne, nb);
    if (index == INTROUVABLE) {
        afficherErreur("\t Article non trouvé.\n");
    }
}

// numero is written by the reading, before the duplicate check: it also holds the number typed
// when CLIENT_EXISTANT is returned, so the result must be tested before using it.
int affichAjoutClient(std::span<const int> numClient, int nb, int& numero)
{
    std::printf("\t Veuillez entrer le numéro du nouveau client\n");
    if (lireEntierValide(numero, entierStrictementPositif, "Entrez un numéro valide !\n",
                         Variante::A) == FIN_ENTREE) {
        return FIN_ENTREE;
    }
    if (trouver_index_client(numero, numClient, nb) != INTROUVABLE) {
        afficherErreur("\t Client déjà existant.\n");
        return CLIENT_EXISTANT;
    }
    return LECTURE_OK;
}

// Passes on any result of affichAjoutClient other than LECTURE_OK, with the table unchanged. There
// is no journal here: on 0, the menu copies the last row of the table into its pending
// registrations.
int ajouterClient(std::span<int> numClient, std::span<float> cagnotte, std::span<int> etat, int& nb,
                  int capacite)
{
    int numero = 0;
    int issue = affichAjoutClient(numClient, nb, numero);
    if (issue != LECTURE_OK) {
        return issue;
    }
    // A new client starts with a balance of 0 and the state ETAT_ACTIF; only the number comes from
    // the keyboard.
    if (ajouterLigneClient(ColonnesClients{numClient, cagnotte, etat}, nb, capacite,
                           LigneClient{numero, 0.0F, ETAT_ACTIF}) == TABLE_PLEINE) {
        afficherErreur("Tableau plein !");
        return TABLE_PLEINE;
    }
    return 0;
}
