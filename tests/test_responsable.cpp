// Séances de l'interface responsable : menu, consultations, catalogue, inscriptions.
#include "harnais.hpp"

#include <gtest/gtest.h>

namespace {

using Fichiers = std::map<std::string, std::string>;

// La référence 4 deux fois ; dans chaque ligne, des valeurs toutes différentes.
const Article A4 = {4, 1, 2, 3};
const Article A7 = {7, 0.5, 1.25, 9.99};
// Shares reference 4 with A4 but none of its other values, so the output or the saved file tells
// which of the two lines an operation reached: weight 1.00 is the first, 8.00 the second.
const Article A4BIS = {4, 8, 8.5, 9};
// Already in the layout a save produces, so a session that rewrites the catalogue without changing
// it gives back the same bytes.
const std::string CATALOGUE = catalogue({A4, A7, A4BIS});
// A rewrite would turn 3.5 into 3.50 and the spaced 0 into 0.00, so comparing client.txt with this
// text also proves that no save of the registry took place.
const std::string REGISTRE =
    brut("12 3.5 0\n40   0 1\n"); // pas au format écrit : doit rester tel quel

// Une séance du responsable sur ce catalogue et ce registre.
Resultat seanceBureau(const std::string& entree, const std::string& catalogue = CATALOGUE,
                      const std::string& registre = REGISTRE)
{
    // The leading 1 picks the manager's role; entree therefore starts with the first answer to the
    // manager's menu.
    return seance("1\n" + entree, catalogue, registre);
}

// Ranks count from 0: rank 0 is what follows the first full menu, hence the output of the first
// choice. With input 1, 4, 9, rank 0 is the article list, rank 1 the client list and rank 2 the
// exit.
std::string apresMenu(const Resultat& r, int rang)
{
    // The leading :: is required: inside this namespace the two-argument function hides the global
    // one, and the three-argument call would not compile.
    return ::apresMenu(r.sortie, menuResp(), rang);
}

TEST(Menu, ChoixZeroRefuseParLaBoucleLesAutresParLeMenu)
{
    // The menu without its closing prompt, which is what gets printed again after a refused
    // choice. The subtraction holds as long as menuResp() ends with exactly this prompt.
    std::string boite =
        menuResp().substr(0, menuResp().size() - std::string("Vous choisissez: ").size());
    // 0 gets past the menu's own check, so the loop prints its message and then the whole menu.
    // 10, -1 and abc are refused inside the menu, which repeats the box and asks again. 9 then
    // leaves.
    Resultat r = seanceBureau("0\n10\n-1\nabc\n9\n");
    EXPECT_EQ(r.sortie, debut(1) + menuResp() + "Veuillez entrer un choix valide ! \n" +
                            menuResp() + boite + "Veuillez entrer un choix valide : " + boite +
                            "Veuillez entrer un choix valide : " + boite +
                            "Veuillez entrer un choix valide : " +
                            "Sauvegarde des articles "
                            "effectuée.\nAu revoir !\n");
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(r.statut, 0);
    // Leaving rewrites the catalogue, but with no client registered the registry keeps its unusual
    // spacing.
    EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", CATALOGUE}, {"client.txt", REGISTRE}}));
}

TEST(Consultation, ListesCompletesEtVides)
{
    Resultat r = seanceBureau("1\n4\n9\n");
    EXPECT_EQ(apresMenu(r, 0), LISTE_ARTICLES + listeArticles({A4, A7, A4BIS}));
    // The amounts come out with two decimals whatever the file holds: 3.5 is listed as 3.50 and 0
    // as 0.00.
    EXPECT_EQ(apresMenu(r, 1), "\t Liste des clients\n" + ENTETE_CLIENTS +
                                   "\t 12\t\t 3.50\t\t 0\n\n"
                                   "\t 40\t\t 0.00\t\t 1\n\n"
                                   "\t Fin de la liste !\n");
    // Both files exist here but are empty, unlike the absent files of FichiersAbsentsPuisCrees.
    // The titles still appear, and the client list keeps its header and closing line.
    r = seanceBureau("1\n4\n9\n", "", "");
    EXPECT_EQ(apresMenu(r, 0), LISTE_ARTICLES);
    EXPECT_EQ(apresMenu(r, 1),
              "\t Liste des clients\n" + ENTETE_CLIENTS + "\t Fin de la liste !\n");
}

TEST(Consultation, UnArticle)
{
    // 0 et -4 refusés, 7 trouvé ; « 2 4 » sur une ligne : la première ligne de 4 ; 5 absent.
    Resultat r = seanceBureau("2\n0\n-4\n7\n2 4\n2\n5\n9\n");
    EXPECT_EQ(apresMenu(r, 0), CHERCHER_ARTICLE +
                                   "\tEntrez une référence valide\n"
                                   "\tEntrez une référence valide\n" +
                                   ENTETE_ARTICLES + "\t 7\t 0.50\t 1.25\t  9.99\n\n");
    EXPECT_EQ(apresMenu(r, 1),
              CHERCHER_ARTICLE + ENTETE_ARTICLES + "\t 4\t 1.00\t 2.00\t  3.00\n\n");
    // The header is expected even for a missing reference, ahead of the message.
    EXPECT_EQ(apresMenu(r, 2), CHERCHER_ARTICLE + ENTETE_ARTICLES + "\t Article introuvable\n");
}

// La recherche va jusqu'à la dernière ligne du catalogue.
TEST(Consultation, LeDernierArticleSeTrouve)
{
    // The first 9 is the reference asked for, the second is the menu choice that leaves.
    Resultat r = seanceBureau("2\n9\n9\n", CATALOGUE + catalogue({{9, 2, 3, 4}}));
    EXPECT_EQ(apresMenu(r, 0),
              CHERCHER_ARTICLE + ENTETE_ARTICLES + "\t 9\t 2.00\t 3.00\t  4.00\n\n");
}

TEST(Consultation, UnClient)
{
    // Text and zero get the same refusal, and the question stays open until 40 answers it. The
    // second search, for 41, finds nobody.
    Resultat r = seanceBureau("3\nx\n0\n40\n3\n41\n9\n");
    // A single tab precedes the state here, where the full client list puts two; the two layouts
    // must not be merged by mistake.
    EXPECT_EQ(apresMenu(r, 0), CHERCHER_CLIENT +
                                   "\t Veuillez entrez un numéro valide !\n"
                                   "\t Veuillez entrez un numéro valide !\n" +
                                   ENTETE_CLIENTS + "\t 40\t\t 0.00\t 1\n\n");
    EXPECT_EQ(apresMenu(r, 1), CHERCHER_CLIENT + ENTETE_CLIENTS + "Client introuvable\n");
}

// « 12abc » : 12 est pris, « abc » est refusé par la lecture suivante, celle du menu.
TEST(Consultation, LeResteDUneReponseVaALaLectureSuivante)
{
    std::string boite =
        menuResp().substr(0, menuResp().size() - std::string("Vous choisissez: ").size());
    Resultat r = seanceBureau("2\n12abc\n9\n");
    EXPECT_EQ(apresMenu(r, 0), CHERCHER_ARTICLE + ENTETE_ARTICLES + "\t Article introuvable\n");
    // The menu was already on screen when abc was read, so this part starts with the repeated box
    // and not with a new full menu.
    EXPECT_EQ(apresMenu(r, 1), boite + "Veuillez entrer un choix valide : " + FIN_RESP);
}

TEST(Catalogue, AjouterUnArticle)
{
    // Les quatre réponses sur la ligne de la première invite ; puis des refus.
    Resultat r = seanceBureau("5\n12 1.5 2 3.25\n5\n0\n4\n-1\n0.5\nabc\n1e999\n2\n0\n3\n1\n9\n");
    // Every prompt is still printed when the answers are already waiting on one line; only the
    // reading skips ahead.
    EXPECT_EQ(apresMenu(r, 0), AJOUT);
    // Second addition, value by value: reference 0 then 4, weight -1 then 0.5, volume abc and
    // 1e999 then 2, price 0 then 3. A typed number too large for a real is refused, whereas the
    // same text in a data file loads as infinity.
    EXPECT_EQ(apresMenu(r, 1), "\t Entrez la ref du nouveau produit\n"
                               "\t Veuillez entrer une référence valide.\n"
                               "\t Entrez le poids du nouveau produit\n"
                               "\t Veuillez entrer un poids valide.\n"
                               "\t Entrez le volume du nouveau produit\n"
                               "\t Veuillez entrer un volume valide.\n"
                               "\t Veuillez entrer un volume valide.\n"
                               "\t Entrez le prix du nouveau produit\n"
                               "\t Veuillez entrer un prix valide.\n");
    EXPECT_EQ(r.erreurs, "");
    // Reference 4 is accepted although two lines already carry it: an addition goes to the end and
    // does not look for duplicates.
    EXPECT_EQ(r.fichiers.at("articles.txt"),
              CATALOGUE + catalogue({{12, 1.5, 2, 3.25}, {4, 0.5, 2, 3}}));
    EXPECT_EQ(r.fichiers.at("client.txt"), REGISTRE);
}

TEST(Catalogue, CataloguePlein)
{
    std::string plein = numerotees(1, CAPACITE_TABLE, "", " 1 2 3\n");
    Resultat r = seanceBureau("5\n101\n1\n1\n1\n9\n", plein);
    // The four questions are asked before the full table is reported, so the input must supply all
    // four answers or the 9 would be taken as one of them.
    EXPECT_EQ(apresMenu(r, 0), AJOUT);
    EXPECT_EQ(r.erreurs, "Tableau plein !");
    // The refused addition does not stop the save on leaving: the same hundred articles come back
    // in the written layout, 1 2 3 becoming 1.00 2.00 3.00.
    EXPECT_EQ(r.fichiers.at("articles.txt"),
              numerotees(1, CAPACITE_TABLE, "\t ", "\t  1.00\t 2.00\t 3.00\n"));
}

// À 99 articles, le centième entre ; le cent-unième est refusé.
TEST(Catalogue, LeCentiemeArticleEntre)
{
    // The hundredth article gets the same 1, 2, 3 as the others, so one numbered series describes
    // the whole expected file.
    Resultat r = seanceBureau("5\n100\n1\n2\n3\n5\n101\n1\n2\n3\n9\n",
                              numerotees(1, CAPACITE_TABLE - 1, "", " 1 2 3\n"));
    EXPECT_EQ(r.erreurs, "Tableau plein !");
    EXPECT_EQ(r.fichiers.at("articles.txt"),
              numerotees(1, CAPACITE_TABLE, "\t ", "\t  1.00\t 2.00\t 3.00\n"));
}

// Sans fichiers de données, les tables partent vides et ce qui est ajouté est enregistré.
TEST(Catalogue, FichiersAbsentsPuisCrees)
{
    // Built by hand because seanceBureau supplies both files; leaving articles and clients unset
    // is what makes them absent.
    Scenario scenario;
    // Manager, then 5 adds article 3 with 1, 2, 4; 8 registers client 9; 1 and 4 list both tables;
    // 9 leaves. The lists are therefore at ranks 2 and 3.
    scenario.entree = "1\n5\n3\n1\n2\n4\n8\n9\n1\n4\n9\n";
    Resultat r = executer(scenario);
    EXPECT_EQ(r.erreurs, "fopen: No such file or directory\nfopen: No such file or directory\n");
    EXPECT_EQ(apresMenu(r, 2), LISTE_ARTICLES + listeArticles({{3, 1, 2, 4}}));
    EXPECT_EQ(apresMenu(r, 3), "\t Liste des clients\n" + ENTETE_CLIENTS +
                                   "\t 9\t\t 0.00\t\t 0\n\n\t Fin de la liste !\n");
    EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", catalogue({{3, 1, 2, 4}})},
                                    {"client.txt", registre({{9, 0.00}})}}));
    // A missing file is reported on the error output, yet it does not count as a failure of the
    // session.
    EXPECT_EQ(r.statut, 0);
}

TEST(Catalogue, SupprimerUnArticle)
{
    // 4 figure deux fois : la suppression prend la première ligne, puis la seconde ; 7
    // ensuite, la dernière ; enfin un article absent.
    Resultat r = seanceBureau("6\n4\n1\n6\n0\n4\n6\n99\n1\n9\n");
    EXPECT_EQ(apresMenu(r, 0), SUPPRESSION);
    // The remaining lines keep their order: from 4, 7, 4 the first goes and 7 moves up to the
    // front.
    EXPECT_EQ(apresMenu(r, 1), LISTE_ARTICLES + listeArticles({A7, A4BIS}));
    EXPECT_EQ(apresMenu(r, 2), SUPPRESSION + "\t Veuillez entrer une référence valide.\n");
    // For the absent 99 the standard output shows nothing beyond the prompt; the message goes to
    // the error output, checked below.
    EXPECT_EQ(apresMenu(r, 3), SUPPRESSION);
    EXPECT_EQ(apresMenu(r, 4), LISTE_ARTICLES + listeArticles({A7}));
    EXPECT_EQ(r.erreurs, ARTICLE_NON_TROUVE);
    EXPECT_EQ(r.fichiers.at("articles.txt"), catalogue({A7}));
}

TEST(Catalogue, SupprimerLaDerniereLigne)
{
    // The table shrinks from 4, 7, 4 to 7, 4, then to 4, then to nothing.
    Resultat r = seanceBureau("6\n4\n6\n7\n6\n4\n9\n");
    EXPECT_EQ(r.erreurs, "");
    // The emptied catalogue is saved as an empty file; at() would throw if the file had been
    // removed.
    EXPECT_EQ(r.fichiers.at("articles.txt"), "");
}

TEST(Catalogue, ModifierUnArticle)
{
    // La première ligne de 4 change, sa référence reste ; un article absent est signalé
    // après les quatre questions.
    Resultat r = seanceBureau("7\n4 2.5 3.5 4.5\n7\n99\n0\n1\n1\nx\n1\n9\n");
    EXPECT_EQ(apresMenu(r, 0), MODIFICATION);
    // For 99, weight 0 and price x are each refused once before a 1 is accepted, and nothing here
    // hints that the article is missing.
    EXPECT_EQ(apresMenu(r, 1),
              "\t Quelle est la référence de l'article que vous voulez modifier ?\n"
              "\t Quel est le nouveau poids à entrer ?\n"
              "\t Veuillez entrer un poids correct !\n"
              "\t Quel est le nouveau volume à entrer ?\n"
              "\t Quel est le nouveau prix à entrer ?\n"
              "\t Veuillez entrer un prix correct !\n");
    EXPECT_EQ(r.erreurs, ARTICLE_NON_TROUVE);
    EXPECT_EQ(r.fichiers.at("articles.txt"), catalogue({{4, 2.5, 3.5, 4.5}, A7, A4BIS}));
}

// Un client inscrit est listé, et le registre est écrit en quittant.
TEST(Inscription, NouveauClient)
{
    Resultat r = seanceBureau("8\n-2\n0\n55\n4\n9\n");
    EXPECT_EQ(apresMenu(r, 0),
              NOUVEAU_CLIENT + "Entrez un numéro valide !\nEntrez un numéro valide !\n");
    // A new client goes to the end with an empty balance and state 0.
    EXPECT_EQ(apresMenu(r, 1), "\t Liste des clients\n" + ENTETE_CLIENTS +
                                   "\t 12\t\t 3.50\t\t 0\n\n"
                                   "\t 40\t\t 0.00\t\t 1\n\n"
                                   "\t 55\t\t 0.00\t\t 0\n\n"
                                   "\t Fin de la liste !\n");
    // The line about clients appears because someone was registered; the menu test leaves without
    // it.
    EXPECT_EQ(apresMenu(r, 2), "Sauvegarde des articles effectuée.\n"
                               "Sauvegarde des clients effectuée.\n" +
                                   AU_REVOIR);
    // Registering one client rewrites the whole registry, so the older lines take the written
    // layout too: 3.5 becomes 3.50.
    EXPECT_EQ(r.fichiers.at("client.txt"), registre({{12, 3.50}, {40, 0.00, 1}, {55, 0.00}}));
}

TEST(Inscription, NumeroDejaInscritEtRegistrePlein)
{
    Resultat r = seanceBureau("8\n40\n9\n");
    EXPECT_EQ(r.erreurs, "\t Client déjà existant.\n");
    // A refused registration leaves nothing to save, so neither the message nor a rewrite of the
    // file is expected.
    EXPECT_EQ(r.sortie.find("Sauvegarde des clients"), std::string::npos);
    EXPECT_EQ(r.fichiers.at("client.txt"), REGISTRE);

    std::string plein = numerotees(1, CAPACITE_TABLE, "", " 0 0\n");
    // The table is full in both attempts, yet 100 is reported as already registered: the duplicate
    // check comes before the capacity check. Only 101 meets the full table.
    r = seanceBureau("8\n100\n8\n101\n9\n", CATALOGUE, plein);
    EXPECT_EQ(r.erreurs, "\t Client déjà existant.\nTableau plein !");
    EXPECT_EQ(r.fichiers.at("client.txt"), plein);
}

// À 99 clients, le centième s'inscrit ; le cent-unième est refusé.
TEST(Inscription, LeCentiemeClientSInscrit)
{
    Resultat r = seanceBureau("8\n100\n8\n101\n9\n", CATALOGUE,
                              numerotees(1, CAPACITE_TABLE - 1, "", " 0 0\n"));
    EXPECT_EQ(r.erreurs, "Tableau plein !");
    // Unlike the full registry above, this one is rewritten, since client 100 got in: each 0 0
    // becomes 0.00 0.
    EXPECT_EQ(r.fichiers.at("client.txt"), numerotees(1, CAPACITE_TABLE, "", " 0.00 0\n"));
}

// Le client inscrit par le responsable peut ouvrir une séance client ensuite.
TEST(Inscription, LeClientInscritPeutFaireSesCourses)
{
    Resultat r = seanceBureau("8\n77\n9\n");
    Scenario client;
    client.entree = "2\n77\n0\n10\n10\n9\n0\n";
    // The second session starts from the files the first one left, so client 77 is known only
    // through what was really written.
    client.articles = r.fichiers.at("articles.txt");
    client.clients = r.fichiers.at("client.txt");
    Resultat suite = executer(client);
    EXPECT_EQ(suite.sortie.find("Client non trouvé"), std::string::npos) << suite.sortie;
    EXPECT_TRUE(suite.sortie.ends_with(AU_REVOIR));
    EXPECT_EQ(suite.fichiers.at("client.txt"), registre({{12, 3.50}, {40, 0.00, 1}, {77, 0.00}}));
}

TEST(Inscription, LesDeuxSauvegardesEchouent)
{
    Scenario scenario;
    scenario.entree = "1\n8\n77\n9\n";
    scenario.articles = CATALOGUE;
    scenario.clients = REGISTRE;
    // With a size limit of zero, writing any content fails with "File too large", for both data
    // files.
    scenario.limiteFichier = 0;
    Resultat r = executer(scenario);
    // The registration is reported as lost first; then come the two failed saves, the catalogue
    // with its own wording and the registry with the fopen line.
    EXPECT_EQ(r.erreurs, nonEnregistre("Inscription du client 77", "client.txt", "File too large") +
                             "\n Problème ouverture ficher\nfopen: File too large\n");
    // Nothing stands between the last menu and the farewell: no save may be announced as done.
    EXPECT_TRUE(r.sortie.ends_with(menuResp() + AU_REVOIR));
    EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", CATALOGUE}, {"client.txt", REGISTRE}}));
    EXPECT_EQ(r.statut, 1);
}

// La fin de l'entrée abandonne l'opération en cours, puis la séance se termine comme au
// choix 9.
TEST(FinDeLEntree, OperationAbandonneePuisSortie)
{
    // Each input stops while a question is pending, and its partner holds the prompts shown by
    // then. The 2 without a line break still counts as the volume, so the price is asked. The
    // empty input ends at the menu itself; its partner is written std::string() because all pairs
    // in the list must have the same type.
    for (auto [entree, invites] :
         {std::pair{"5\n12\n1.5\n2", AJOUT}, std::pair{"7\n4\n1\n1\n", MODIFICATION},
          std::pair{"8\n", NOUVEAU_CLIENT}, std::pair{"6\n", SUPPRESSION},
          std::pair{"2\n", CHERCHER_ARTICLE}, std::pair{"3\n", CHERCHER_CLIENT},
          std::pair{"", std::string()}}) {
        Resultat r = seanceBureau(entree);
        EXPECT_EQ(r.sortie, debut(1) + menuResp() + invites + FIN_RESP) << entree;
        EXPECT_EQ(r.erreurs, "");
        // The half-entered article or change leaves no trace, and the registry is not rewritten.
        EXPECT_EQ(r.fichiers, (Fichiers{{"articles.txt", CATALOGUE}, {"client.txt", REGISTRE}}))
            << entree;
        EXPECT_EQ(r.statut, 0);
    }
}

} // namespace
