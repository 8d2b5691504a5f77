// Les lignes des fichiers et des listes du programme, construites comme il les écrit.
#include "vocabulaire.hpp"

#include <cstdio>

namespace {

template <typename... Valeurs>
std::string formater(const char* format, Valeurs... valeurs)
{
    char ligne[256];
    std::snprintf(ligne, sizeof ligne, format, valeurs...);
    return ligne;
}

} // namespace

std::string copieBak(const std::string& fichier)
{
    return "Ancien contenu de donnee/" + fichier + " conservé dans donnee/" + fichier + ".bak\n";
}

std::string illisible(const std::string& fichier, int n)
{
    return "Attention : donnee/" + fichier + " est illisible à partir de l'enregistrement n° " +
           std::to_string(n) + " ; la suite du fichier est ignorée.\n";
}

std::string catalogue(const std::vector<Article>& articles)
{
    std::string texte;
    for (const Article& a : articles) {
        texte += formater("\t %d\t  %.2f\t %.2f\t %.2f\n", a.ref, a.poids, a.volume, a.prix);
    }
    return texte;
}

std::string listeArticles(const std::vector<Article>& articles)
{
    std::string texte;
    for (const Article& a : articles) {
        texte += formater("\t %d\t  %.2f\t  %.2f\t  %.2f\n\n", a.ref, a.poids, a.volume, a.prix);
    }
    return texte;
}

std::string registre(const std::vector<Client>& clients)
{
    std::string texte;
    for (const Client& c : clients) {
        texte += formater("%d %.2f %d\n", c.numero, c.cagnotte, c.etat);
    }
    return texte;
}

std::string numerotees(int premier, int dernier, const std::string& avant, const std::string& apres)
{
    std::string texte;
    for (int i = premier; i <= dernier; ++i) {
        texte += avant + std::to_string(i) + apres;
    }
    return texte;
}

std::string commandeEnregistree(int numero)
{
    return "Commande n° " + std::to_string(numero) + " enregistrée.\n";
}

std::string commandeABorne(int numero, const std::string& aRegler, const std::string& gagnee)
{
    return commandeEnregistree(numero) + "À régler au comptoir : " + aRegler +
           " ; cagnotte gagnée : " + gagnee + ".\n";
}

std::string commandeNonEnregistree(const std::string& raison, const std::string& detail)
{
    return "Commande non enregistrée dans donnee/commandes.txt : " + raison +
           "\nLa commande (client, lignes, total, crédit, déduction, puis chaque ligne) : " +
           detail + "\n";
}

std::string nonEnregistre(const std::string& change, const std::string& fichier,
                          const std::string& raison)
{
    bool masculin = change.starts_with("Ajout");
    return change + (masculin ? " non enregistré" : " non enregistrée") + " dans donnee/" +
           fichier + " (" + raison + ") : " + (masculin ? "il" : "elle") +
           " le sera au prochain enregistrement réussi.\n";
}

std::string reprise(const std::string& fichier)
{
    return "donnee/" + fichier + " : les changements en attente sont enregistrés.\n";
}
