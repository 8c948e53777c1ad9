-- The sample application's database: the regions its start page offers.
CREATE TABLE regions (name TEXT PRIMARY KEY NOT NULL);
INSERT INTO regions (name) VALUES ('East'), ('North'), ('South'), ('West');
