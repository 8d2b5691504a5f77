// Interface client : le menu, sa boucle et le passage en caisse.
#include "client/borne.hpp"
#include "client/client.hpp"
#include "es/messages.hpp"
#include "es/saisie.hpp"
#include "es/signaux.hpp"

#include "store/changements.hpp"
#include "store/codes.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Ce que la caisse reçoit de la séance : ses tables, sa session, son panier et la cagnotte
// chargée du client.
struct Caisse {
    const SessionClient& session;
    const TableArticles& articles;
    const TableClients& clients;
    const Panier& panier;
    float chargee = 0.0F;
    bool commande = false; // le client a choisi de passer en caisse
    RegleCagnotte regle = RegleCagnotte::Ajout;
    float total = 0.0F; // le prix total à payer du panier
};

// La question de la caisse et son montant, lus avant de toucher au registre. Rend
// LECTURE_OK avec un montant à déduire, ou LECTURE_ECHEC. Le montant doit être un nombre
// fini et positif ou nul : un montant négatif augmenterait la cagnotte.
int demander_deduction(float& montant, int (*avantLeMontant)(int), int numClient)
{
    std::printf("Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour "
                "Non) : ");
    int reponse = 0;
    if (lireEntier(reponse) != LECTURE_OK || reponse != 1) {
        return LECTURE_ECHEC;
    }
    if (avantLeMontant != nullptr && avantLeMontant(numClient) != LECTURE_OK) {
        return LECTURE_ECHEC;
    }
    std::printf("Entrez le montant à déduire de votre cagnotte : ");
    if (lireReel(montant) != LECTURE_OK || !(montant >= 0.0F)) {
        std::printf("Montant invalide. Impossible de déduire la cagnotte.\n");
        return LECTURE_ECHEC;
    }
    return LECTURE_OK;
}

// À une borne, le code du client avant le montant : sans lui, rien ne se déduit, et rien de
// la cagnotte ne se montre. Rend LECTURE_OK pour un code juste.
int demander_code(int numClient)
{
    viderLigne(); // le reste de la réponse « 1 » n'est pas le code
    std::printf("Entrez votre code : ");
    std::array<char, 16> code{};
    if (lireSecret(code.data(), code.size()) != LECTURE_OK) {
        return LECTURE_ECHEC;
    }
    int echecs = 0;
    switch (verifierCode(numClient, code.data(), echecs)) {
    case Verdict::Juste:
        return LECTURE_OK;
    case Verdict::Faux:
        std::printf("Code faux : rien n'est déduit de votre cagnotte.\n");
        if (echecs >= ECHECS_MAX) {
            std::printf("Votre cagnotte est maintenant bloquée : demandez un nouveau code au "
                        "bureau.\n");
        }
        break;
    case Verdict::Bloque:
        std::printf("Votre cagnotte est bloquée après trop de codes faux : demandez un nouveau "
                    "code au bureau.\n");
        break;
    case Verdict::SansCode:
        std::printf("Vous n'avez pas encore de code : demandez-le au bureau. Rien n'est déduit "
                    "de votre cagnotte.\n");
        break;
    case Verdict::Illisible:
        std::printf("Votre code n'a pas pu être vérifié : adressez-vous au comptoir.\n");
        break;
    }
    return LECTURE_ECHEC;
}

// À une borne, un montant au-delà de ce qui peut se déduire (la cagnotte, et sous la règle du
// paiement le total) est redemandé une fois, en disant ce maximum. Rend LECTURE_OK avec le
// montant (le second, qui peut encore dépasser : il est alors refusé comme hors d'une borne),
// ou LECTURE_ECHEC.
int redemander_deduction(float maximum, float& montant)
{
    if (montant <= maximum) {
        return LECTURE_OK;
    }
    std::printf("Vous pouvez déduire au plus %s.\n", enEuros(static_cast<double>(maximum)).data());
    std::printf("Entrez le montant à déduire de votre cagnotte : ");
    if (lireReel(montant) != LECTURE_OK || !(montant >= 0.0F)) {
        std::printf("Montant invalide. Impossible de déduire la cagnotte.\n");
        return LECTURE_ECHEC;
    }
    return LECTURE_OK;
}

// La cagnotte du client telle que la séance la voit (0 s'il a disparu).
float cagnotte_de_seance(const Caisse& caisse)
{
    const TableClients& c = caisse.clients;
    int ligne = trouver_index_client(caisse.session.numClient, c.numClient, c.nb);
    return ligne == INTROUVABLE ? 0.0F : c.cagnotte[ligne];
}

// La ligne qui dit ce qu'il est advenu de la déduction ; la confirmation seulement si le
// registre qui la porte est enregistré.
void afficher_deduction(Deduction issue, bool enregistre)
{
    if (issue == Deduction::Faite && enregistre) {
        std::printf("Le montant a été déduit de votre cagnotte.\n");
    } else if (issue == Deduction::ClientAbsent) {
        std::printf("Client non trouvé. Impossible de déduire la cagnotte.\n");
    } else if (issue == Deduction::Insuffisante) {
        std::printf("Cagnotte insuffisante. Impossible de déduire la cagnotte.\n");
    }
}

// La commande du panier : ses lignes, aux valeurs du catalogue de la séance, et son total ;
// le crédit et la déduction qu'elle porte sont ceux que le stockage décide.
void composer_commande(const Caisse& caisse, Commande& commande)
{
    const TableArticles& a = caisse.articles;
    const Panier& p = caisse.panier;
    commande.numClient = caisse.session.numClient;
    commande.nb = p.nb;
    commande.total = caisse.total;
    commande.paiement = caisse.regle == RegleCagnotte::Paiement;
    for (int i = 0; i < p.nb; ++i) {
        int index = trouver_index_article(p.refs[i], a.ref, CAPACITE_TABLE);
        LigneCommande& l = commande.lignes[i];
        l.ref = p.refs[i];
        l.quantite = p.quantites[i];
        if (index != INTROUVABLE) {
            l.poids = a.poids[index];
            l.volume = a.volume[index];
            l.prix = a.prix[index];
        }
    }
}

// Les changements du passage en caisse, dans leur ordre : ce que la séance a changé à la
// cagnotte (avec la ligne du client, s'il a disparu entre-temps), puis la déduction demandée.
// Sous la règle du paiement, rien n'est crédité ici : le comptoir crédite ce qui est payé,
// quand il l'est.
void changements_de_caisse(const Caisse& caisse, bool deduire, float montant, Changements& ch)
{
    const TableClients& clients = caisse.clients;
    int numClient = caisse.session.numClient;
    int ligne = trouver_index_client(numClient, clients.numClient, clients.nb);
    if (ligne == INTROUVABLE) {
        return;
    }
    Changement changee{.genre = Genre::CagnotteChangee,
                       .numero = numClient,
                       .client = colonnes(clients).ligne(ligne),
                       .avant = caisse.chargee,
                       .apres = clients.cagnotte[ligne]};
    noterChangement(ch, changee);
    if (deduire) {
        Changement debit{.genre = Genre::CagnotteDebitee, .numero = numClient, .montant = montant};
        noterChangement(ch, debit);
    }
}

// Le passage en caisse : ses changements vont au stockage, qui les vérifie contre le
// registre relu sous le verrou (une cagnotte ne peut jamais être dépensée deux fois) et met un
// panier non vide au journal avant le registre. Rend le statut de fin.
int passer_en_caisse(const ReglesSeance& regles, Caisse& caisse)
{
    const Panier& p = caisse.panier;
    const TableArticles& a = caisse.articles;
    caisse.total = totaux_panier(p.refs, p.quantites, p.nb, a.ref, a.poids, a.volume, a.prix).prix;
    // À une borne, une séance finie sans le choix 9 (inactivité, Ctrl-D, signal) n'a plus
    // personne à qui poser la question, et une cagnotte vide n'a rien à offrir.
    float cagnotte = cagnotte_de_seance(caisse);
    bool demander = caisse.commande || !regles.borne;
    demander = demander && (!regles.borne || cagnotte >= 0.005F);
    float maximum =
        caisse.regle == RegleCagnotte::Paiement ? std::min(cagnotte, caisse.total) : cagnotte;
    float montant = 0.0F;
    bool deduire = false;
    if (demander &&
        demander_deduction(montant, regles.borne ? demander_code : nullptr,
                           caisse.session.numClient) == LECTURE_OK &&
        (!regles.borne || redemander_deduction(maximum, montant) == LECTURE_OK)) {
        if (caisse.regle == RegleCagnotte::Paiement && montant > caisse.total) {
            std::printf("Montant supérieur au total à payer. Impossible de déduire la "
                        "cagnotte.\n");
        } else {
            deduire = true;
        }
    }
    static Changements changements; // grands : hors de la pile
    static Bilan bilan;
    changements = Changements{};
    changements_de_caisse(caisse, deduire, montant, changements);
    bool commander = caisse.commande && caisse.panier.nb > 0;
    Commande commande;
    if (commander) {
        composer_commande(caisse, commande);
    }
    appliquer(changements, Demande{.registre = true, .commande = commander ? &commande : nullptr},
              bilan);
    Enregistrement issue = bilan.issueRegistre;
    int numero = commander ? bilan.numero : 0;
    rapporterFusion(bilan.registre);
    afficher_deduction(bilan.registre.deduction, issue != Enregistrement::Rate);
    rapporterEcriture(bilan.registre);
    if (numero == ECHEC_FICHIER) {
        // De quoi servir le client au comptoir, qui ne la trouvera pas au journal.
        afficherErreur("Commande non enregistrée dans %s : %s\nLa commande (client, lignes, "
                       "total, crédit, déduction, puis chaque ligne) : %s\n",
                       CHEMIN_COMMANDES, raisonSysteme(bilan.erreurCommande),
                       detailCommande(commande));
    }
    if (regles.borne) {
        annoncerPassage(issue == Enregistrement::Fait, caisse.commande, caisse.panier.nb, commande,
                        numero);
    }
    std::printf("Au revoir !\n");
    return issue == Enregistrement::Fait && numero != ECHEC_FICHIER ? STATUT_REUSSI : STATUT_ECHEC;
}

// Exécute un choix du menu autre que 9 ; rend FIN_ENTREE si l'entrée s'est terminée.
int executer_choix(int choix, const ReglesSeance& regles, const SessionClient& session,
                   const TableArticles& articles, TableClients& clients, Panier& panier)
{
    RegleCagnotte regle = regles.cagnotte;
    switch (choix) {
    case 1:
        affiche_recap_panier(panier.refs, panier.quantites, panier.nb, articles.ref, articles.poids,
                             articles.volume, articles.prix, clients.numClient, clients.cagnotte,
                             clients.nb, session.volumeDisponible, session.chargeMax,
                             session.numClient);
        return LECTURE_OK;
    case 2:
        return ajouter_ligne_panier(regle, session.numClient, session.volumeDisponible,
                                    session.chargeMax, session.budget, articles.ref, articles.poids,
                                    articles.volume, articles.prix, articles.nb, clients.numClient,
                                    clients.cagnotte, clients.nb, panier.refs, panier.quantites,
                                    panier.nb);
    case 3:
        return supprimer_article_du_panier(panier.refs, panier.quantites, panier.nb);
    case 4:
        return modifier_quantite_ligne(regle, panier.refs, panier.quantites, panier.nb,
                                       regles.borne
                                           ? ControleQuantite{&articles, session.volumeDisponible,
                                                              session.chargeMax, session.budget}
                                           : ControleQuantite{});
    case 5:
        reinitialiser_panier(panier.refs, panier.quantites, panier.nb);
        return LECTURE_OK;
    default:
        std::printf("Veuillez entrer un choix valide !\n");
        return LECTURE_OK;
    }
}

} // namespace

void affiche_client()
{
    std::printf("\n");
    std::printf("+-------------+\n");
    std::printf("|| Bonjour ! ||\n");
    std::printf("+-------------+\n");
    std::printf("\n");
    std::printf("+----------------------------------------------------------------+\n");
    std::printf("|| Que voulez-vous faire ?\t\t\t\t\t||\n");
    std::printf("||\t1 : Afficher le récapitulatif du panier.\t \t||\n");
    std::printf("||\t2 : Ajouter un article au panier.   \t\t\t||\n");
    std::printf("||\t3 : Supprimer un article du panier. \t\t\t||\n");
    std::printf("||\t4 : Modifier la quantité d'un article du panier. \t||\n");
    std::printf("||\t5 : Réinitialiser le panier.\t\t\t\t||\n");
    std::printf("||\t9 : Quitter.\t\t\t\t\t\t||\n");
    std::printf("+----------------------------------------------------------------+\n");
}

int menu_client(int& choix)
{
    affiche_client();
    std::printf("Vous choisissez: ");
    return lireEntierValide(choix, choixMenuValide,
                            "ERREUR : Veuillez entrer un choix valide : ", Variante::A);
}

namespace {

void charger_tables(TableArticles& articles, TableClients& clients)
{
    articles.nb = std::max(0, chargementArticles(articles.ref, articles.poids, articles.volume,
                                                 articles.prix, CAPACITE_TABLE));
    clients.nb = std::max(
        0, charger_clients(clients.numClient, clients.cagnotte, clients.etat, CAPACITE_TABLE));
}

} // namespace

int global_client()
{
    return seance_client(ReglesSeance{}) == FinSeance::Reussie ? STATUT_REUSSI : STATUT_ECHEC;
}

// Tout l'état de la séance vit ici : tables, session et panier.
FinSeance seance_client(const ReglesSeance& regles)
{
    TableArticles articles;
    TableClients clients;
    SessionClient session;
    Panier panier;
    panier.nb = 0;
    session.budget = BUDGET_AUCUN;
    cacherCagnotte(regles.borne);
    if (!regles.borne) {
        charger_tables(articles, clients);
    }
    if (lire_numero_client(session.numClient) == FIN_ENTREE) {
        return FinSeance::Reussie;
    }
    if (regles.borne) { // rien de ce que la séance montre n'est plus ancien que le numéro
        const char* chemin = nullptr;
        int erreur = erreurDeLecture(chemin);
        if (erreur != 0) {
            errno = erreur;
            return FinSeance::HorsService;
        }
        charger_tables(articles, clients);
    }
    if (verifier_client(clients.numClient, clients.etat, clients.nb, session.numClient) !=
        SESSION_ACCEPTEE) {
        return FinSeance::Reussie;
    }
    if (regles.borne) {
        ouvrirEcheance();
    }
    if (lire_limites_session(session.budget, session.volumeDisponible, session.chargeMax) !=
        SESSION_ACCEPTEE) {
        return FinSeance::Reussie;
    }
    // La cagnotte chargée : la caisse n'enregistre que ce que la séance y a changé.
    float chargee =
        clients.cagnotte[trouver_index_client(session.numClient, clients.numClient, clients.nb)];
    int choix = 0;
    while (menu_client(choix) == LECTURE_OK && choix != 9) {
        if (executer_choix(choix, regles, session, articles, clients, panier) == FIN_ENTREE) {
            choix = 0;
            break;
        }
    }
    // Seul le choix 9 passe commande : un panier abandonné (fin de l'entrée, signal,
    // inactivité) n'en est pas une, mais ses crédits sont enregistrés comme au choix 9.
    Caisse caisse{session, articles, clients, panier, chargee, choix == 9, regles.cagnotte};
    return passer_en_caisse(regles, caisse) == STATUT_REUSSI ? FinSeance::Reussie
                                                             : FinSeance::Echec;
}
