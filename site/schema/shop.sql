-- Web tables of an account's shop database (web database zk2, DB number 0): the tables of
-- the e-commerce model documents in site/models and the contacts series of the web product.
-- The web application marks its own changes "A"/"U"/"D" ("B"/"V"/"E" on a version-5 site).
-- One code may name a series of each kind, each registered with its own key columns.
CREATE TABLE IF NOT EXISTS zk_contacts_syncseries (
  cs_serie VARCHAR(50) NOT NULL,
  cs_fields VARCHAR(255) NOT NULL,
  cs_type VARCHAR(10) NOT NULL,
  PRIMARY KEY (cs_serie, cs_type)
) ENGINE = InnoDB;
ALTER TABLE zk_contacts_syncseries DROP PRIMARY KEY, ADD PRIMARY KEY (cs_serie, cs_type);

-- The web product's contacts: companies and contact persons, each row in one series of one
-- kind (c_gentype), a person linked to its company through the tsync columns.
CREATE TABLE IF NOT EXISTS zk_contacts (
  SyncStatus CHAR(1) NOT NULL DEFAULT 'A',
  c_id INT NOT NULL AUTO_INCREMENT,
  c_serie VARCHAR(50) NOT NULL DEFAULT '',
  c_gentype VARCHAR(10) NOT NULL DEFAULT 'company',
  c_code VARCHAR(20) NULL,
  c_name VARCHAR(100) NULL,
  c_email VARCHAR(100) NULL,
  c_credit DOUBLE NULL,
  tsync1 VARCHAR(50) NULL,
  tsync2 VARCHAR(50) NULL,
  tsync3 VARCHAR(50) NULL,
  tsync4 VARCHAR(50) NULL,
  PRIMARY KEY (c_id)
) ENGINE = InnoDB COMMENT 'Contatti';

CREATE TABLE IF NOT EXISTS tbl_orders_heads (
  SyncStatus CHAR(1) NOT NULL DEFAULT 'A',
  ordernumber INT NOT NULL,
  order_datetime DATETIME NULL,
  anno INT NULL,
  serie VARCHAR(2) NULL,
  tipork VARCHAR(2) NULL,
  agent_code VARCHAR(20) NULL,
  code_payment VARCHAR(20) NULL,
  completed TINYINT NULL,
  cust_code VARCHAR(20) NULL,
  data_cons DATETIME NULL,
  note TEXT NULL,
  payc_discount DOUBLE NULL,
  payc_expenses DOUBLE NULL,
  payc_percexpenses DOUBLE NULL,
  price_list INT NULL,
  Validate TINYINT NULL,
  numord INT NOT NULL DEFAULT 0,
  PRIMARY KEY (ordernumber)
) ENGINE = InnoDB;
-- The ERP's order number, written back by the order import (0 while the order waits).
ALTER TABLE tbl_orders_heads ADD COLUMN IF NOT EXISTS numord INT NOT NULL DEFAULT 0;

CREATE TABLE IF NOT EXISTS tbl_orders_details (
  SyncStatus CHAR(1) NOT NULL DEFAULT 'A',
  ordernumber INT NOT NULL,
  riga INT NOT NULL,
  anno INT NULL,
  serie VARCHAR(2) NULL,
  tipork VARCHAR(2) NULL,
  code VARCHAR(30) NULL,
  price DOUBLE NULL,
  quantity DOUBLE NULL,
  completed TINYINT NULL,
  discount1 DOUBLE NULL,
  discount2 DOUBLE NULL,
  discount3 DOUBLE NULL,
  discount4 DOUBLE NULL,
  discount5 DOUBLE NULL,
  flag_appr TINYINT NULL,
  flag2_int INT NULL,
  qty_approved DOUBLE NULL,
  qty_evasa DOUBLE NULL,
  unit VARCHAR(10) NULL,
  numord INT NOT NULL DEFAULT 0,
  PRIMARY KEY (ordernumber, riga)
) ENGINE = InnoDB;
ALTER TABLE tbl_orders_details ADD COLUMN IF NOT EXISTS numord INT NOT NULL DEFAULT 0;

CREATE TABLE IF NOT EXISTS tbl_customers (
  SyncStatus CHAR(1) NOT NULL DEFAULT 'A',
  cust_code VARCHAR(20) NOT NULL,
  name VARCHAR(100) NULL,
  address VARCHAR(100) NULL,
  city VARCHAR(50) NULL,
  email VARCHAR(100) NULL,
  vat_number VARCHAR(20) NULL,
  PRIMARY KEY (cust_code)
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS tbl_objects (
  SyncStatus CHAR(1) NOT NULL DEFAULT 'A',
  code VARCHAR(30) NOT NULL,
  description VARCHAR(100) NULL,
  price DOUBLE NULL,
  unit VARCHAR(10) NULL,
  vat_code VARCHAR(10) NULL,
  PRIMARY KEY (code)
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS tbl_objects_lng (
  SyncStatus CHAR(1) NOT NULL DEFAULT 'A',
  code VARCHAR(30) NOT NULL,
  lang VARCHAR(5) NOT NULL,
  description TEXT NULL,
  PRIMARY KEY (code, lang)
) ENGINE = InnoDB;

CREATE TABLE IF NOT EXISTS tbl_iva (
  SyncStatus CHAR(1) NOT NULL DEFAULT 'A',
  vat_code VARCHAR(10) NOT NULL,
  description VARCHAR(100) NULL,
  rate DOUBLE NULL,
  PRIMARY KEY (vat_code)
) ENGINE = InnoDB;
