// Le vocabulaire commun des tests : les textes du programme, et les lignes de ses fichiers et
// de ses listes construites comme il les écrit.
#pragma once

#include "store/store.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

// Les invites et les lignes du dialogue.
inline const std::string MENU = "+\nVous choisissez: "; // la fin d'un menu et son invite
inline const std::string ENTETE_CHOIX = "Choix de l'interface: \n"
                                        "1. Interface 'responsable': Pour les responsables\n"
                                        "2. Interface 'Client'     : Pour les clients\n";
inline const std::string CHOIX_INTERFACE = "Vous choisissez l'interface n°: ";
inline const std::string NUMERO = "Veuillez saisir votre numéro de client : ";
inline const std::string QUESTION_BUDGET =
    "Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ";
inline const std::string INVITE_BUDGET = "Entrez le budget à ne pas dépasser : ";
inline const std::string INVITE_VOLUME =
    "Veuillez saisir la taille disponible du véhicule (en litres) : ";
inline const std::string INVITE_CHARGE = "Veuillez saisir la charge maximale autorisée (en kg) : ";
inline const std::string LIMITES = QUESTION_BUDGET + INVITE_VOLUME + INVITE_CHARGE;
inline const std::string REF = "Entrez la référence de l'article : ";
inline const std::string QTE = "Entrez la quantité : ";
// La première ligne d'un journal des commandes neuf, et celle d'un journal d'avant la chaîne.
inline const std::string PREMIERE_LIGNE_JOURNAL = "# magasin : journal des commandes, format 2\n";
inline const std::string ENTETE_FORMAT_1 = "# magasin : journal des commandes, format 1\n";
// Le journal sans sa chaîne : sans la ligne qui la commence, chaque enregistrement sans son
// empreinte (sa dernière espace et ce qui la suit, quand ce sont 64 chiffres hexadécimaux).
std::string sansChaine(const std::string& journal);
// L'empreinte d'un enregistrement, recalculée du texte : le SHA-256 de l'empreinte précédente,
// d'une espace et du corps (la ligne sans son empreinte).
std::string hacher(const std::string& precedente, const std::string& corps);
// Un journal chaîné à partir de precedente : l'en-tête (si entete), puis chaque corps suivi
// d'une espace, de son empreinte et d'un saut de ligne.
std::string journalChaine(const std::vector<std::string>& corps,
                          const std::string& precedente = std::string(64, '0'), bool entete = true);
// Le début de la chaîne d'un journal neuf, daté de jour (AAAA-MM-JJ) à 9 h, heure de Paris.
std::string debutChaine(const std::string& jour);
// Aujourd'hui, heure locale, AAAA-MM-JJ.
std::string aujourdhui();
inline const std::string QUESTION_CAISSE =
    "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ";
inline const std::string MONTANT = "Entrez le montant à déduire de votre cagnotte : ";
inline const std::string DEDUIT = "Le montant a été déduit de votre cagnotte.\n";
inline const std::string INSUFFISANTE =
    "Cagnotte insuffisante. Impossible de déduire la cagnotte.\n";
inline const std::string AU_REVOIR = "Au revoir !\n";
inline const std::string FIN_RESP = "Sauvegarde des articles effectuée.\n" + AU_REVOIR;
inline const std::string FIN_RESP_INSCRITS =
    "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\n" + AU_REVOIR;
inline const std::string ECHEC_ARTICLES = "\n Problème ouverture ficher\n";
inline const std::string ATTENTE_VERROU =
    "Sauvegarde en attente : une autre séance de magasin enregistre dans donnee/...\n";

// Les questions et les listes du responsable.
inline const std::string ENTETE_ARTICLES = "\t Ref\t Poids\t Volume\t Prix\n";
inline const std::string LISTE_ARTICLES = "\t Liste des articles\n\n" + ENTETE_ARTICLES;
inline const std::string ENTETE_CLIENTS = "\t NumClient\t Cagnotte\t Etat\n";
inline const std::string CHERCHER_ARTICLE =
    "\tQuelle est la référence de l'article à rechercher ?\n";
inline const std::string CHERCHER_CLIENT = "\tVeuillez entrer le numéro du client à rechercher\n";
inline const std::string NOUVEAU_CLIENT = "\t Veuillez entrer le numéro du nouveau client\n";
inline const std::string QUESTION_REF_AJOUT = "\t Entrez la ref du nouveau produit\n";
inline const std::string AJOUT = QUESTION_REF_AJOUT + "\t Entrez le poids du nouveau produit\n"
                                                      "\t Entrez le volume du nouveau produit\n"
                                                      "\t Entrez le prix du nouveau produit\n";
inline const std::string SUPPRESSION =
    "\t Quelle est la référence de l'article que vous voulez supprimer ?\n";
inline const std::string QUESTION_REF_MODIFICATION =
    "\t Quelle est la référence de l'article que vous voulez modifier ?\n";
inline const std::string MODIFICATION = QUESTION_REF_MODIFICATION +
                                        "\t Quel est le nouveau poids à entrer ?\n"
                                        "\t Quel est le nouveau volume à entrer ?\n"
                                        "\t Quel est le nouveau prix à entrer ?\n";
inline const std::string ARTICLE_NON_TROUVE = "\t Article non trouvé.\n";

// Les listes du client : le contenu du panier, puis l'en-tête du récapitulatif d'une ligne
// ajoutée (avec la cagnotte) ou du panier.
inline const std::string CONTENU = "Contenu du panier : ";
inline const std::string RECAP_LIGNE =
    "Récap :\nRéf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot   Cagnotte\n";
inline const std::string RECAP_PANIER =
    "Récap :\nRéf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n";

// « Ancien contenu de donnee/<fichier> conservé dans donnee/<fichier>.bak ».
std::string copieBak(const std::string& fichier);
// L'avertissement d'un fichier illisible à partir de l'enregistrement n.
std::string illisible(const std::string& fichier, int n);

// Ce que la caisse dit d'une commande : au client de la borne, son numéro ; sur la sortie
// d'erreur, un ajout au journal qui a échoué, avec la commande qu'il aurait portée.
std::string commandeEnregistree(int numero);
// Le numéro, puis ce qu'il reste à régler et la cagnotte gagnée (« 10,00 € »), à une borne.
std::string commandeABorne(int numero, const std::string& aRegler, const std::string& gagnee);
// La même, sous la règle du paiement : la cagnotte se gagne au comptoir.
std::string commandeAuPaiement(int numero, const std::string& aRegler, const std::string& aGagner);
// À une borne, une séance finie sans le choix 9 sur un panier non vide.
const std::string PAS_COMMANDE = "Votre panier n'a pas été commandé.\n";
// detail : les champs de la commande depuis son client, comme le journal les aurait.
std::string commandeNonEnregistree(const std::string& raison, const std::string& detail);

// Ce que le bureau dit aussitôt d'un changement qu'il n'a pas pu enregistrer (« Ajout de
// l'article 50 », « Inscription du client 7 »), puis quand une sauvegarde suivante reprend.
std::string nonEnregistre(const std::string& change, const std::string& fichier,
                          const std::string& raison);
std::string reprise(const std::string& fichier);

// Une ligne du catalogue ou du registre.
struct Article {
    int ref;
    double poids;
    double volume;
    double prix;
};

struct Client {
    int numero;
    double cagnotte;
    int etat = 0;
};

// Le catalogue tel que le programme l'écrit dans donnee/articles.txt.
std::string catalogue(const std::vector<Article>& articles);
// Le même tel que le choix 1 du responsable le liste, sans son titre.
std::string listeArticles(const std::vector<Article>& articles);
// Le registre tel que le programme l'écrit dans donnee/client.txt.
std::string registre(const std::vector<Client>& clients);

// Des enregistrements écrits à la main, tels quels : ce que le programme n'écrirait jamais
// (illisible, hors limites, d'une autre forme), pour voir comment il le lit.
inline std::string brut(const std::string& texte)
{
    return texte;
}

// Une ligne par nombre, de premier à dernier : avant, le nombre, après.
std::string numerotees(int premier, int dernier, const std::string& avant,
                       const std::string& apres);

// La sortie d'erreur du processus de test capturée le temps d'un bloc, et rendue par le
// destructeur même quand une assertion arrête le test en route : la capture suivante n'en
// est pas empêchée.
struct CaptureErreurs {
    bool rendue = false;
    CaptureErreurs() { testing::internal::CaptureStderr(); }
    CaptureErreurs(const CaptureErreurs&) = delete;
    CaptureErreurs& operator=(const CaptureErreurs&) = delete;
    ~CaptureErreurs()
    {
        if (!rendue) {
            testing::internal::GetCapturedStderr();
        }
    }
    // Une nouvelle capture, après texte().
    void reprendre()
    {
        if (rendue) {
            testing::internal::CaptureStderr();
            rendue = false;
        }
    }
    // Ce qui a été écrit depuis le début de la capture, qui s'arrête là.
    std::string texte()
    {
        rendue = true;
        return testing::internal::GetCapturedStderr();
    }
};
